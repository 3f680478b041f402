/*
 * Turns the totals, if there are any, into a fixed list of labelled counts with icons.
 */
#include "screens/home/category_totals.h"

#include <QObject>

QList<CategoryEntry> categoryEntries(const std::optional<HighlightTotals>& totals) {
    // Reads a field through its member pointer, so missing totals are handled here once for all
    // four entries.
    const auto count = [&](qint64 HighlightTotals::*field) { return totals ? (*totals).*field : 0; };
    return {
        {QObject::tr("Productivity"), count(&HighlightTotals::productivity), QStringLiteral("work")},
        {QObject::tr("Technology"), count(&HighlightTotals::technology), QStringLiteral("memory")},
        {QObject::tr("Learning"), count(&HighlightTotals::learning), QStringLiteral("school")},
        {QObject::tr("Business"), count(&HighlightTotals::business), QStringLiteral("business")},
    };
}
