/*
 * Keeps the period, picked range and search text of the Summaries list and turns them into button
 * text and request dates.
 */
#include "screens/summaries/summaries_filter.h"

#include "core/helper_date.h"

void SummariesFilter::selectPeriod(SummaryPeriod period) {
    period_ = period;
    range_.reset();
}

// Both ends are local midnights, so picking 3 to 5 May stores 5 May 00:00 as the end, not the end
// of that day.
void SummariesFilter::selectRange(const QDate& first, const QDate& last) {
    period_ = SummaryPeriod::CustomRange;
    range_ = DateRange{DateTime::local(first.year(), first.month(), first.day()),
                       DateTime::local(last.year(), last.month(), last.day())};
}

void SummariesFilter::resetForTabSelection() {
    period_ = SummaryPeriod::Today;
    search_.clear();
}

QString SummariesFilter::rangeButtonLabel() const {
    if (!range_)
        return periodLabel(SummaryPeriod::CustomRange);
    return dateUTCToCalendarString(range_->start.toLocal()) + QStringLiteral(" - ") +
           dateUTCToCalendarString(range_->end.toLocal());
}

// Converted back to a calendar day for the picker; operator== compares these days too.
std::optional<QDate> SummariesFilter::rangeFirstDay() const {
    return range_ ? std::optional(localCalendarDay(range_->start)) : std::nullopt;
}

std::optional<QDate> SummariesFilter::rangeLastDay() const {
    return range_ ? std::optional(localCalendarDay(range_->end)) : std::nullopt;
}

SummaryDates SummariesFilter::dates(const DateTime& now) const {
    return summaryDatesForPeriod(period_, range_, now);
}
