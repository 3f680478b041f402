/*
 * Asks for a time of day in a modal dialog built around one QTimeEdit. pick() runs the whole
 * course: it creates the dialog with the initial time, blocks in exec() and reads the result
 * before the dialog goes out of scope. Seconds are dropped both on the way in and on the way out,
 * so the caller gets whole minutes.
 */
#include "ui/time_picker.h"

#include "ui/button.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace ui {

TimePickerDialog::TimePickerDialog(const QTime& initial, QWidget* parent)
    : QDialog(parent)
    , style_(DialogStyle::defaults())
    , edit_(new QTimeEdit(this)) {
    setWindowTitle(tr("Select time"));
    setModal(true);
    auto* caption = new QLabel(tr("Select time"), this);
    caption->setFont(textFont(tokens::TextSmall, true));
    QPalette p = caption->palette();
    p.setColor(QPalette::WindowText, color(tokens::SecondaryText));
    caption->setPalette(p);

    // Seconds are never asked for: the short form of the locale shows hours and minutes only.
    edit_->setDisplayFormat(locale().timeFormat(QLocale::ShortFormat).remove(QStringLiteral(":ss")));
    edit_->setFont(textFont(tokens::TextHeadline + 10, true));
    edit_->setAlignment(Qt::AlignCenter);
    edit_->setAccessibleName(tr("Time"));
    edit_->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // Stepping up from minute 59 goes on to 0 instead of stopping there.
    edit_->setWrapping(true);
    edit_->setStyleSheet(
        QStringLiteral("QTimeEdit { border: 1px solid %1; border-radius: %2px; padding: %3px; }")
            .arg(color(tokens::Outline).name())
            .arg(tokens::RadiusField)
            .arg(tokens::SpaceS));
    // An invalid QTime reports -1 for hour and minute, so it is replaced by midnight here; setTime
    // itself expects a valid time.
    setTime(initial.isValid() ? initial : QTime(0, 0));

    auto* cancel = new Button(tr("Cancel"), ButtonKind::Text, this);
    auto* ok = new Button(tr("OK"), ButtonKind::Text, this);
    connect(cancel, &Button::clicked, this, &QDialog::reject);
    connect(ok, &Button::clicked, this, &QDialog::accept);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(cancel);
    actions->addWidget(ok);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(style_.padding, style_.padding, style_.padding, tokens::SpaceM);
    column->setSpacing(style_.spacing);
    column->addWidget(caption);
    column->addWidget(edit_);
    column->addLayout(actions);
    setMinimumWidth(300);
}

QTime TimePickerDialog::selectedTime() const {
    const QTime t = edit_->time();
    return QTime(t.hour(), t.minute());
}

void TimePickerDialog::setTime(const QTime& time) {
    edit_->setTime(QTime(time.hour(), time.minute()));
}

std::optional<QTime> TimePickerDialog::pick(QWidget* parent, const QTime& initial) {
    TimePickerDialog dialog(initial, parent);
    // Cancel, Escape and closing the window all end as rejected, and the caller then gets no value
    // rather than the initial time.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedTime();
}

void TimePickerDialog::paintEvent(QPaintEvent*) {
    // The background is the dialog style's fill, not the palette's window colour; the child
    // widgets paint themselves over it.
    QPainter p(this);
    p.fillRect(rect(), style_.fill);
}

} // namespace ui
