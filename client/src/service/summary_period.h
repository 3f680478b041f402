#pragma once

#include "core/date_time.h"
#include "service/pending.h"
#include "service/summary_rest_service.h"

#include <QString>
#include <optional>

// A start and end chosen with the date-range picker (local times).
struct DateRange {
    DateTime start;
    DateTime end;
};

// The periods of the Summaries tab. Their labels are the texts of the period buttons.
enum class SummaryPeriod { Today, LastSevenDays, MonthlyInsights, CustomRange };

// "Today's Summary", "Last 7 Days", "Monthly Insights", "Custom Range".
QString periodLabel(SummaryPeriod period);

// The dates that a Summaries period asks for.
struct SummaryDates {
    QString fromDate;              // yyyy-MM-dd
    std::optional<QString> toDate; // only for a custom range
    friend bool operator==(const SummaryDates&, const SummaryDates&) = default;
};

// "Last 7 Days" and "Monthly Insights" go back 7 and 30 days of 24 hours from `now` (local); "Custom
// Range" with a range takes its start and end days; today, or "Custom Range" without a range, is today.
SummaryDates summaryDatesForPeriod(SummaryPeriod period, const std::optional<DateRange>& range,
                                   const DateTime& now);

// The Summaries tab's list request: the period's dates, then fetchSummaries with the caller's token
// ("invalid" when it has no session).
Pending<QList<Summary>> fetchSummariesFromAPI(SummaryRestService& service, const QString& token,
                                              SummaryPeriod period, const std::optional<DateRange>& range,
                                              const QString& searchTerm,
                                              const DateTime& now = DateTime::now());
