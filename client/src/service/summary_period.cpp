#include "service/summary_period.h"

#include "core/helper_date.h"

namespace {

constexpr qint64 MicrosecondsPerDay = 24LL * 60 * 60 * 1000 * 1000;

QString localDayBefore(const DateTime& now, int days) {
    return dateUTCToCalendarString(now.toLocal().addMicroseconds(-days * MicrosecondsPerDay));
}

} // namespace

SummaryDates summaryDatesForPeriod(const QString& period, const std::optional<DateRange>& range,
                                   const DateTime& now) {
    if (period == QStringLiteral("Last 7 Days"))
        return {localDayBefore(now, 7), std::nullopt};
    if (period == QStringLiteral("Monthly Insights"))
        return {localDayBefore(now, 30), std::nullopt};
    if (period == QStringLiteral("Custom Range") && range)
        return {dateUTCToCalendarString(range->start), dateUTCToCalendarString(range->end)};
    return {localDayBefore(now, 0), std::nullopt};
}

Pending<QList<Summary>> fetchSummariesFromAPI(SummaryRestService& service, const QString& token,
                                              const QString& period, const std::optional<DateRange>& range,
                                              const QString& searchTerm, const DateTime& now) {
    const SummaryDates dates = summaryDatesForPeriod(period, range, now);
    return service.fetchSummaries(token, dates.fromDate, searchTerm, dates.toDate);
}
