/*
 * Maps a period of the Summaries tab to calendar dates and passes them to the summary service. The
 * relative periods are counted back from the `now` handed in, while a custom range brings its own
 * days. Only that custom range sets toDate; the other results leave it empty.
 */
#include "service/summary_period.h"

#include "core/helper_date.h"

namespace {

// The LL makes the product 64-bit: a day is 86,400,000,000 microseconds, more than a 32-bit int
// holds.
constexpr qint64 MicrosecondsPerDay = 24LL * 60 * 60 * 1000 * 1000;

QString localDayBefore(const DateTime& now, int days) {
    // Converts to local time before subtracting, so that the date is the user's own: 10 March at
    // noon with 7 days gives 3 March.
    return dateUTCToCalendarString(now.toLocal().addMicroseconds(-days * MicrosecondsPerDay));
}

} // namespace

QString periodLabel(SummaryPeriod period) {
    switch (period) {
    case SummaryPeriod::Today:
        return QStringLiteral("Today's Summary");
    case SummaryPeriod::LastSevenDays:
        return QStringLiteral("Last 7 Days");
    case SummaryPeriod::MonthlyInsights:
        return QStringLiteral("Monthly Insights");
    case SummaryPeriod::CustomRange:
        return QStringLiteral("Custom Range");
    }
    return {};
}

SummaryDates summaryDatesForPeriod(SummaryPeriod period, const std::optional<DateRange>& range,
                                   const DateTime& now) {
    switch (period) {
    case SummaryPeriod::LastSevenDays:
        return {localDayBefore(now, 7), std::nullopt};
    case SummaryPeriod::MonthlyInsights:
        return {localDayBefore(now, 30), std::nullopt};
    case SummaryPeriod::CustomRange:
        if (range)
            return {dateUTCToCalendarString(range->start), dateUTCToCalendarString(range->end)};
        // A custom range without a value leaves the switch here and shares the result for today
        // below.
        break;
    case SummaryPeriod::Today:
        break;
    }
    return {localDayBefore(now, 0), std::nullopt};
}

Pending<QList<Summary>> fetchSummariesFromAPI(SummaryRestService& service, const QString& token,
                                              SummaryPeriod period, const std::optional<DateRange>& range,
                                              const QString& searchTerm, const DateTime& now) {
    const SummaryDates dates = summaryDatesForPeriod(period, range, now);
    return service.fetchSummaries(token, dates.fromDate, searchTerm, dates.toDate);
}
