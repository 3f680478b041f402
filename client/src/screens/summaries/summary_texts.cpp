/*
 * Derives a summary's title and date line from its fields, without keeping state.
 */
#include "screens/summaries/summary_texts.h"

#include "core/helper_date.h"
#include "core/helper_text.h"

#include <QCoreApplication>

namespace summary_texts {

QString title(const Summary& summary) {
    const QString title = sanitizeTextToSingleLine(summary.summaryTitle);
    // A finished summary without a title yields an empty string; only an unfinished one falls back
    // to its kind.
    if (!title.isEmpty() || summary.processed)
        return title;
    return QCoreApplication::translate("SummaryCard", "%1 summary")
        .arg(toStartCase(summary.summarizationType));
}

QString dateLine(const Summary& summary) {
    // Comparing the formatted days, not the instants, makes 09:00 and 17:00 of one day a single
    // date.
    const QString first = dateUTCToCalendarString(summary.startDate.toLocal());
    const QString last = dateUTCToCalendarString(summary.endDate.toLocal());
    return QStringLiteral("📅 ") + (first == last ? first : first + QStringLiteral("-") + last);
}

} // namespace summary_texts
