/*
 * Puts a back arrow, a logo, a title and action widgets in one row of fixed height, over a painted
 * fill and divider line. Arrow and logo stay hidden until their setters show them. The constructor
 * sends the default style through setBarStyle, so the title's font and colour are set in one
 * place.
 */
#include "ui/app_bar.h"

#include "ui/accessibility.h"
#include "ui/button.h"
#include "ui/icon_button.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QShortcut>

namespace ui {

AppBar::AppBar(const QString& title, QWidget* parent)
    : QWidget(parent)
    , style_(AppBarStyle::defaults())
    , actions_(new QHBoxLayout)
    , back_(new IconButton(QStringLiteral("arrow_back"), tr("Back"), this))
    , logo_(new QLabel(this))
    , title_(new QLabel(title, this)) {
    installAccessibleFactory();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(style_.height);
    back_->hide();
    logo_->hide();
    title_->setTextInteractionFlags(Qt::NoTextInteraction);
    auto* row = new QHBoxLayout(this);
    // The bottom margin of 1 keeps the children off the divider that paintEvent draws there.
    row->setContentsMargins(style_.paddingH, 0, style_.paddingH, 1);
    row->setSpacing(style_.spacing);
    row->addWidget(back_);
    row->addWidget(logo_);
    // The title takes the spare width, which pushes the actions to the right edge.
    row->addWidget(title_, 1);
    actions_->setSpacing(tokens::SpaceS);
    row->addLayout(actions_);
    setBarStyle(style_);
    connect(back_, &IconButton::clicked, this, &AppBar::backClicked);
    // The shortcut belongs to the arrow, so it only counts while the arrow is visible.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), back_);
    // Going through click() makes Escape follow the same path as the mouse: clicked, then
    // backClicked.
    connect(escape, &QShortcut::activated, back_, &IconButton::click);
}

QString AppBar::title() const {
    return title_->text();
}

void AppBar::setTitle(const QString& title) {
    title_->setText(title);
}

void AppBar::setBackButtonVisible(bool visible) {
    back_->setVisible(visible);
}

void AppBar::setLogo(const QPixmap& logo) {
    logo_->setPixmap(logo);
    // A null pixmap hides the label, so passing one removes the logo.
    logo_->setVisible(!logo.isNull());
}

void AppBar::addActionWidget(QWidget* widget) {
    actions_->addWidget(widget);
}

Button* AppBar::addTextAction(const QString& text, TextAction kind) {
    auto* button = new Button(text, ButtonKind::Text, this);
    if (kind == TextAction::Main) {
        ButtonStyle bold = ButtonStyle::defaults(ButtonKind::Text);
        bold.bold = true;
        button->setButtonStyle(bold);
    }
    button->setAccessibleName(text);
    addActionWidget(button);
    return button;
}

void AppBar::setBarStyle(const AppBarStyle& style) {
    style_ = style;
    setFixedHeight(style_.height);
    title_->setFont(textFont(style_.titleSize, true));
    QPalette p = title_->palette();
    p.setColor(QPalette::WindowText, style_.title);
    title_->setPalette(p);
    update();
}

void AppBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), style_.fill);
    // Drawn after the fill, on the last pixel row: y is 55 in a bar 56 high.
    p.fillRect(QRect(0, height() - 1, width(), 1), style_.divider);
}

} // namespace ui
