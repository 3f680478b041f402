/*
 * Provides two modal calendar dialogs, one for a single date and one for a range, on a shared base
 * that holds the limits, the header, the buttons and the fading of dates outside the limits. A
 * click on the calendar goes to selectDate or chooseDate, which refuse what isSelectable rejects,
 * store the choice and bring the header up to date. The static pick functions run a dialog to its
 * end and return no value when it is cancelled. Fading and range marking share the calendar's date
 * formats, so render sets them in a fixed order.
 */
#include "ui/date_picker.h"

#include "ui/button.h"
#include "ui/calendar_style.h"
#include "ui/theme.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace ui {
namespace {

QString isoDate(const QDate& date) {
    return date.toString(Qt::ISODate);
}

QDate clamp(const QDate& date, const QDate& first, const QDate& last) {
    // An invalid date stands for today, which is then brought into the limits: with limits from
    // January to March and today in June, the result is the last day.
    if (!date.isValid())
        return qBound(first, QDate::currentDate(), last);
    return qBound(first, date, last);
}

} // namespace

CalendarDialog::CalendarDialog(const QString& title, const QDate& first, const QDate& last, QWidget* parent)
    : QDialog(parent)
    , first_(first)
    , last_(qMax(first, last))
    , style_(DialogStyle::defaults())
    , header_(new QLabel(this))
    , calendar_(new QCalendarWidget(this))
    , ok_(new Button(tr("OK"), ButtonKind::Text, this)) {
    setWindowTitle(title);
    setModal(true);
    // last_ is never before first_: limits given in reverse shrink to the single day first_. The
    // qBound calls in clamp rely on that order.
    calendar_->setDateRange(first_, last_);
    calendar_->setAccessibleName(title);
    styleCalendar(calendar_);

    auto* caption = new QLabel(title, this);
    caption->setFont(textFont(tokens::TextSmall, true));
    QPalette p = caption->palette();
    p.setColor(QPalette::WindowText, color(tokens::SecondaryText));
    caption->setPalette(p);
    header_->setFont(textFont(style_.titleSize, true));

    auto* cancel = new Button(tr("Cancel"), ButtonKind::Text, this);
    connect(cancel, &Button::clicked, this, &QDialog::reject);
    connect(ok_, &Button::clicked, this, &QDialog::accept);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(cancel);
    actions->addWidget(ok_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(style_.padding, style_.padding, style_.padding, tokens::SpaceM);
    column->setSpacing(tokens::SpaceS);
    column->addWidget(caption);
    column->addWidget(header_);
    column->addSpacing(tokens::SpaceS);
    column->addWidget(calendar_);
    column->addLayout(actions);
    // Only dates near the shown month are marked, so each change of page marks its own; the first
    // page needs the direct call below.
    connect(calendar_, &QCalendarWidget::currentPageChanged, this, &CalendarDialog::markUnselectable);
    markUnselectable();
}

void CalendarDialog::markUnselectable() {
    QTextCharFormat faint;
    faint.setForeground(color(tokens::Outline));
    // The grid shows up to six weeks around the month.
    const QDate firstShown = QDate(calendar_->yearShown(), calendar_->monthShown(), 1).addDays(-7);
    // Covers 50 days, more than the grid holds: for May it runs from 24 April to 12 June.
    for (QDate d = firstShown; d <= firstShown.addDays(6 * 7 + 7); d = d.addDays(1))
        if (!isSelectable(d))
            calendar_->setDateTextFormat(d, faint);
}

bool CalendarDialog::isSelectable(const QDate& date) const {
    return date.isValid() && date >= first_ && date <= last_;
}

void CalendarDialog::setHeader(const QString& text) {
    header_->setText(text);
}

void CalendarDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), style_.fill);
}

DatePickerDialog::DatePickerDialog(const QDate& initial, const QDate& first, const QDate& last,
                                   QWidget* parent)
    : CalendarDialog(tr("Select date"), first, last, parent) {
    connect(calendar(), &QCalendarWidget::clicked, this, &DatePickerDialog::selectDate);
    // Enter or a double click selects and closes in one step; a refused date leaves the dialog
    // open.
    connect(calendar(), &QCalendarWidget::activated, this, [this](const QDate& d) {
        if (selectDate(d))
            accept();
    });
    // Uses the base's ordered limits rather than the arguments, so with valid limits the date is
    // accepted and a choice exists from the start.
    selectDate(clamp(initial, firstDate(), lastDate()));
}

bool DatePickerDialog::selectDate(const QDate& date) {
    if (!isSelectable(date))
        return false;
    selected_ = date;
    calendar()->setSelectedDate(date);
    setHeader(isoDate(date));
    return true;
}

std::optional<QDate> DatePickerDialog::pick(QWidget* parent, const QDate& initial, const QDate& first,
                                            const QDate& last) {
    DatePickerDialog dialog(initial, first, last, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedDate();
}

DateRangePickerDialog::DateRangePickerDialog(const QDate& first, const QDate& last,
                                             const std::optional<DateRange>& initial, QWidget* parent)
    : CalendarDialog(tr("Select range"), first, last, parent) {
    // An initial range that is reversed or partly outside the limits is dropped whole, not
    // trimmed.
    if (initial && isSelectable(initial->start) && isSelectable(initial->end) &&
        initial->start <= initial->end) {
        start_ = initial->start;
        end_ = initial->end;
    }
    connect(calendar(), &QCalendarWidget::clicked, this, &DateRangePickerDialog::chooseDate);
    // Without a range this only moves the calendar to today or the nearest limit; start_ stays
    // unset.
    calendar()->setSelectedDate(start_.isValid() ? start_ : clamp(QDate(), firstDate(), lastDate()));
    render();
}

std::optional<DateRange> DateRangePickerDialog::selectedRange() const {
    if (!start_.isValid())
        return std::nullopt;
    // A start without an end counts as a range of one day.
    return DateRange{start_, end_.isValid() ? end_ : start_};
}

bool DateRangePickerDialog::chooseDate(const QDate& date) {
    if (!isSelectable(date))
        return false;
    // Clicks on 10 and 14 give 10 to 14. A third click on 12 starts again at 12, one on 8 then
    // moves the start to 8, and a second on 8 makes a one-day range.
    if (!start_.isValid() || end_.isValid() || date < start_) {
        start_ = date;
        end_ = QDate();
    } else {
        end_ = date;
    }
    render();
    return true;
}

// Marks the range on the calendar and writes it in the header.
void DateRangePickerDialog::render() {
    // A null date clears every date format, the faint ones too, so markUnselectable has to run
    // again after it.
    calendar()->setDateTextFormat(QDate(), QTextCharFormat());
    markUnselectable();
    okButton()->setEnabled(start_.isValid());
    const auto range = selectedRange();
    if (!range) {
        setHeader(tr("Start date – End date"));
        return;
    }
    QTextCharFormat inside;
    inside.setBackground(color(tokens::SurfaceVariant));
    QTextCharFormat edge;
    edge.setBackground(color(tokens::Primary));
    edge.setForeground(color(tokens::OnPrimary));
    edge.setFontWeight(QFont::Bold);
    for (QDate d = range->start; d <= range->end; d = d.addDays(1))
        calendar()->setDateTextFormat(d, d == range->start || d == range->end ? edge : inside);
    setHeader(end_.isValid() ? isoDate(start_) + QStringLiteral(" – ") + isoDate(end_)
                             : isoDate(start_) + QStringLiteral(" – …"));
}

std::optional<DateRange> DateRangePickerDialog::pick(QWidget* parent, const QDate& first, const QDate& last,
                                                     const std::optional<DateRange>& initial) {
    DateRangePickerDialog dialog(first, last, initial, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedRange();
}

} // namespace ui
