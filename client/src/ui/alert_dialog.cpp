/*
 * Lays out a modal dialog as one column of title, content and a row of buttons, and paints its
 * background from the dialog style. Buttons made by addAction end the dialog through done(), so
 * exec() returns the result given for the button pressed.
 */
#include "ui/alert_dialog.h"

#include "ui/button.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace ui {

AlertDialog::AlertDialog(const QString& title, const QString& content, QWidget* parent)
    : QDialog(parent)
    , style_(DialogStyle::defaults())
    , title_(new QLabel(title, this))
    , content_(new QLabel(content, this))
    , body_(new QVBoxLayout(this))
    , buttons_(new QHBoxLayout) {
    setWindowTitle(title);
    setModal(true);
    setMinimumWidth(360);
    title_->setFont(textFont(style_.titleSize, true));
    title_->setWordWrap(true);
    content_->setFont(textFont(style_.contentSize));
    content_->setWordWrap(true);
    content_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette p = content_->palette();
    p.setColor(QPalette::WindowText, style_.content);
    content_->setPalette(p);
    // A label with empty text is hidden, so it leaves no gap in the column.
    title_->setVisible(!title.isEmpty());
    content_->setVisible(!content.isEmpty());

    body_->setContentsMargins(style_.padding, style_.padding, style_.padding,
                              style_.padding - tokens::SpaceS);
    body_->setSpacing(style_.spacing);
    body_->addWidget(title_);
    body_->addWidget(content_);
    // The stretch goes in before any button and pushes those added later to the right edge.
    buttons_->addStretch(1);
    buttons_->setSpacing(tokens::SpaceS);
    body_->addLayout(buttons_);
}

QString AlertDialog::title() const {
    return title_->text();
}

QString AlertDialog::content() const {
    return content_->text();
}

void AlertDialog::setContentWidget(QWidget* widget) {
    // The label is hidden rather than removed, because its place in the layout shows where the
    // widget goes. content() still returns its text.
    content_->hide();
    body_->insertWidget(body_->indexOf(content_) + 1, widget);
}

Button* AlertDialog::addAction(const QString& text, int result, ButtonKind kind) {
    auto* button = new Button(text, kind, this);
    buttons_->addWidget(button);
    actions_.append(button);
    connect(button, &Button::clicked, this, [this, result] { done(result); });
    return button;
}

Button* AlertDialog::addDestructiveAction(const QString& text, int result) {
    Button* button = addAction(text, result, ButtonKind::Text);
    // setButtonStyle takes a whole style, so this starts from the defaults and changes only the
    // label colour.
    ButtonStyle style = ButtonStyle::defaults(ButtonKind::Text);
    style.text = style_.destructive;
    button->setButtonStyle(style);
    return button;
}

void AlertDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), style_.fill);
}

} // namespace ui
