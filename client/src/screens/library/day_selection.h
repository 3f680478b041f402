#pragma once

#include "core/date_time.h"

#include <QDate>
#include <QString>

// The day the Library shows, as a point in time whose local calendar date is that day. A step moves the
// point by whole calendar days at the same local time of day, which is 24 hours except across a change
// of summer time; the label and the request date are always the point's local calendar date, whatever
// zone the point was given in.
class DaySelection {
public:
    explicit DaySelection(const DateTime& selected);

    DateTime selected() const { return selected_; }
    void select(const DateTime& point);
    // A picked calendar day: its local midnight becomes the selected point.
    void selectDay(const QDate& day);
    void stepDays(int days);

    // The selected point's local calendar date.
    QDate day() const;
    // "yyyy-MM-dd" of the local calendar date: the label and the request's date.
    QString dateText() const;

    // The first day the date picker offers.
    static QDate firstPickableDay() { return QDate(2000, 1, 1); }
    // The day the picker opens on: the selected day when it lies in [first, last], otherwise the nearer
    // end of that range.
    static QDate pickerStartDay(const QDate& selected, const QDate& first, const QDate& last);

private:
    DateTime selected_;
};
