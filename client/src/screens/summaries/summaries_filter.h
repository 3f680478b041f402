#pragma once

#include "service/summary_period.h"

#include <QDate>
#include <QString>
#include <optional>

// What the Summaries list asks for: the period, the range last picked for "Custom Range" and the search
// text last applied. Choosing a period drops the picked range; picking a range selects "Custom Range";
// selecting the tab again goes back to today without a search but keeps the picked range, so the range
// button still names it.
class SummariesFilter {
public:
    SummaryPeriod period() const { return period_; }
    const std::optional<DateRange>& customRange() const { return range_; }
    const QString& searchQuery() const { return search_; }

    void selectPeriod(SummaryPeriod period);
    // The picked calendar days, from the local midnight of the first to that of the last.
    void selectRange(const QDate& first, const QDate& last);
    void applySearch(const QString& text) { search_ = text; }
    void resetForTabSelection();

    // "Custom Range" without a picked range, otherwise "yyyy-MM-dd - yyyy-MM-dd" in local time.
    QString rangeButtonLabel() const;
    // The range as the picker marks it, when there is one.
    std::optional<QDate> rangeFirstDay() const;
    std::optional<QDate> rangeLastDay() const;
    SummaryDates dates(const DateTime& now) const;

    friend bool operator==(const SummariesFilter& a, const SummariesFilter& b) {
        return a.period_ == b.period_ && a.search_ == b.search_ && a.rangeFirstDay() == b.rangeFirstDay() &&
               a.rangeLastDay() == b.rangeLastDay();
    }

private:
    SummaryPeriod period_ = SummaryPeriod::Today;
    std::optional<DateRange> range_;
    QString search_;
};
