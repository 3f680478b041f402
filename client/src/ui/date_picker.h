#pragma once

#include "ui/styles.h"

#include <QDate>
#include <QDialog>
#include <optional>

class QCalendarWidget;
class QLabel;

namespace ui {

class Button;

struct DateRange {
    QDate start;
    QDate end;
    friend bool operator==(const DateRange&, const DateRange&) = default;
};

// Base of the two calendar dialogs: a header line, the calendar limited to [first, last], and the
// "Cancel" and "OK" actions.
class CalendarDialog : public QDialog {
    Q_OBJECT
public:
    QDate firstDate() const { return first_; }
    QDate lastDate() const { return last_; }
    bool isSelectable(const QDate& date) const;
    QCalendarWidget* calendar() const { return calendar_; }
    Button* okButton() const { return ok_; }

protected:
    CalendarDialog(const QString& title, const QDate& first, const QDate& last, QWidget* parent);
    void setHeader(const QString& text);
    // Greys the dates of the shown month that lie outside the limits (the calendar refuses them but
    // would draw them like any other).
    void markUnselectable();
    void paintEvent(QPaintEvent* event) override;

private:
    QDate first_, last_;
    DialogStyle style_;
    QLabel* header_;
    QCalendarWidget* calendar_;
    Button* ok_;
};

// Picks one date between the first and last selectable dates.
class DatePickerDialog : public CalendarDialog {
    Q_OBJECT
public:
    DatePickerDialog(const QDate& initial, const QDate& first, const QDate& last, QWidget* parent = nullptr);

    QDate selectedDate() const { return selected_; }
    // Selects `date`; refused (false, nothing changes) outside the selectable dates.
    bool selectDate(const QDate& date);

    // Runs the dialog; the chosen date, or nothing when cancelled.
    static std::optional<QDate> pick(QWidget* parent, const QDate& initial, const QDate& first,
                                     const QDate& last);

private:
    QDate selected_;
};

// Picks a start and an end date: the first click sets the start, the second the end (a date before
// the start starts over from there), a third click begins a new range.
class DateRangePickerDialog : public CalendarDialog {
    Q_OBJECT
public:
    DateRangePickerDialog(const QDate& first, const QDate& last, const std::optional<DateRange>& initial,
                          QWidget* parent = nullptr);

    // The marked range; a lone start counts as a one-day range. Nothing before the first choice.
    std::optional<DateRange> selectedRange() const;
    // One click on a date; refused (false) outside the selectable dates.
    bool chooseDate(const QDate& date);

    static std::optional<DateRange> pick(QWidget* parent, const QDate& first, const QDate& last,
                                         const std::optional<DateRange>& initial = std::nullopt);

private:
    void render();

    QDate start_, end_;
};

} // namespace ui
