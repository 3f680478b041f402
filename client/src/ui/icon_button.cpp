/*
 * Draws an icon as a button whose look comes from one style value and an animated hover amount.
 * Pointer events move that amount between 0 and 1, each change asks for a repaint, and
 * paintEvent() mixes it with the pressed and focus states into one overlay. Clicks, the pressed
 * state and the Space key are left to QAbstractButton.
 */
#include "ui/icon_button.h"

#include "ui/accessibility.h"
#include "ui/animation.h"
#include "ui/icon.h"
#include "ui/paint_helpers.h"
#include "ui/theme.h"

#include <QKeyEvent>
#include <QPainter>

namespace ui {

IconButton::IconButton(const QString& iconName, const QString& toolTip, QWidget* parent)
    : QAbstractButton(parent)
    , iconName_(iconName)
    , style_(IconButtonStyle::defaults())
    , hover_(new AnimatedValue(0, tokens::DurationShort, this)) {
    setToolTip(toolTip);
    setAccessibleName(toolTip);
    setCursor(Qt::PointingHandCursor);
    // A mouse click does not move the focus here, so clicking alone does not bring up the focus
    // ring.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(hover_, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
}

void IconButton::setIconName(const QString& iconName) {
    iconName_ = iconName;
    update();
}

void IconButton::setButtonStyle(const IconButtonStyle& style) {
    style_ = style;
    // The size hint depends on the style, and the fixed size policy makes layouts follow it, so
    // they must be told to ask again.
    updateGeometry();
    update();
}

// A floating button asks for extra room on each side, because a widget cannot paint its shadow
// outside its own rectangle.
QSize IconButton::sizeHint() const {
    const int room = style_.floating ? 2 * paint::ShadowSpread : 0;
    return {style_.size + room, style_.size + room};
}

// A tooltip change replaces the accessible name, including one set separately before.
bool IconButton::event(QEvent* event) {
    // The icon says nothing to assistive technology: the name follows the tooltip.
    if (event->type() == QEvent::ToolTipChange)
        setAccessibleName(toolTip());
    return QAbstractButton::event(event);
}

void IconButton::keyPressEvent(QKeyEvent* event) {
    if (isEnterKey(*event)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void IconButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    hover_->animateTo(1.0);
}

void IconButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hover_->animateTo(0.0);
}

void IconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(tokens::DisabledOpacity);

    // The body is centred in the widget: a 40 pixel body in a 56 pixel widget starts at 8.
    const QRectF body(QPointF(width() - style_.size, height() - style_.size) / 2.0,
                      QSizeF(style_.size, style_.size));
    // Capped at half the size, so a radius of 100 on a 40 pixel body becomes 20, a full circle.
    const qreal radius = qMin<qreal>(style_.radius, style_.size / 2.0);
    if (style_.floating && isEnabled())
        paint::shadow(p, body, radius, style_.shadow, isDown() ? 2 : 4);
    p.setPen(Qt::NoPen);
    if (style_.fill.alpha()) {
        p.setBrush(style_.fill);
        p.drawRoundedRect(body, radius, radius);
    }
    // Hover and press together count for at most 1.0, then focus adds 0.5; the sum is capped again
    // below. A filled button with focus alone gets 0.16 * 0.5 = 0.08 alpha of its icon colour.
    const qreal veil = qMin(1.0, hover_->value() + (isDown() ? 0.6 : 0.0)) + (hasFocus() ? 0.5 : 0.0);
    if (veil > 0) {
        QColor overlay = style_.fill.alpha() ? style_.icon : style_.hover;
        overlay.setAlphaF((style_.fill.alpha() ? 0.16f : overlay.alphaF()) * float(qMin(1.0, veil)));
        p.setBrush(overlay);
        p.drawRoundedRect(body, radius, radius);
    }
    const QRectF iconRect(body.center() - QPointF(style_.iconSize, style_.iconSize) / 2.0,
                          QSizeF(style_.iconSize, style_.iconSize));
    Icon::paint(p, iconRect, iconName_, style_.icon);
    if (hasFocus())
        paint::focusRing(p, body, radius);
}

} // namespace ui
