#include "screens/library/day_selection.h"

#include "core/helper_date.h"

#include <QtGlobal>

DaySelection::DaySelection(const DateTime& selected)
    : selected_(selected.toLocal()) {}

void DaySelection::select(const DateTime& point) {
    selected_ = point.toLocal();
}

void DaySelection::selectDay(const QDate& day) {
    selected_ = DateTime::local(day.year(), day.month(), day.day());
}

void DaySelection::stepDays(int days) {
    // The same local time of day that many calendar days away: 24 hours a day, except across a change
    // of summer time, where 24 hours from a local midnight can end on the same day (a 25-hour day) or
    // skip one (after a 23-hour day).
    const DateTime::Fields f = selected_.fields();
    selected_ = DateTime::local(f.year, f.month, f.day + days, f.hour, f.minute, f.second, f.millisecond,
                                f.microsecond);
}

QDate DaySelection::day() const {
    return QDate(selected_.year(), selected_.month(), selected_.day());
}

QString DaySelection::dateText() const {
    return dateUTCToCalendarString(selected_);
}

QDate DaySelection::pickerStartDay(const QDate& selected, const QDate& first, const QDate& last) {
    return qBound(first, selected, last);
}
