/*
 * Paints a push button from its ButtonStyle: shadow, fill and border, hover and press veil, focus
 * ring, then icon and text centred as one group. sizeHint and paintEvent work out the shadow room
 * and the icon's width in the same way, so a change to one has to be made in the other. Pointer
 * enter and leave drive hover_, whose changes repaint the button.
 */
#include "ui/button.h"

#include "ui/accessibility.h"
#include "ui/animation.h"
#include "ui/icon.h"
#include "ui/paint_helpers.h"
#include "ui/theme.h"

#include <QKeyEvent>
#include <QPainter>

namespace ui {

Button::Button(const QString& text, ButtonKind kind, QWidget* parent)
    : QAbstractButton(parent)
    , kind_(kind)
    , style_(ButtonStyle::defaults(kind))
    , hover_(new AnimatedValue(0, tokens::DurationShort, this)) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(hover_, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
}

void Button::setKind(ButtonKind kind) {
    kind_ = kind;
    // Replaces the whole style, so one set earlier with setButtonStyle is lost.
    setButtonStyle(ButtonStyle::defaults(kind));
}

void Button::setIconName(const QString& iconName) {
    iconName_ = iconName;
    updateGeometry();
    update();
}

void Button::setButtonStyle(const ButtonStyle& style) {
    style_ = style;
    updateGeometry();
    update();
}

QSize Button::sizeHint() const {
    const QFontMetrics fm(textFont(style_.textSize, style_.bold));
    int w = 2 * style_.paddingH + fm.horizontalAdvance(text());
    // The gap counts only between icon and text. With padding 16, text 40, icon 18 and gap 8 the
    // width is 32 + 40 + 26 = 98.
    if (!iconName_.isEmpty())
        w += style_.iconSize + (text().isEmpty() ? 0 : style_.iconGap);
    const int shadow = style_.raised ? 2 * paint::ShadowSpread : 0;
    return {w + shadow, style_.height + shadow};
}

void Button::keyPressEvent(QKeyEvent* event) {
    // Enter clicks on the press itself; Space goes to the base class with the other keys.
    if (isEnterKey(*event)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void Button::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    hover_->animateTo(1.0);
}

void Button::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hover_->animateTo(0.0);
}

void Button::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(tokens::DisabledOpacity);

    const int inset = style_.raised ? paint::ShadowSpread : 0;
    const QRectF body = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // Caps the corners at a half circle: a radius of 100 on a body 40 high becomes 20.
    const qreal radius = qMin<qreal>(style_.radius, body.height() / 2);
    if (style_.raised && isEnabled())
        paint::shadow(p, body, radius, style_.shadow, isDown() ? 1 : 2);

    p.setPen(style_.border.alpha() ? QPen(style_.border, style_.borderWidth) : Qt::NoPen);
    p.setBrush(style_.fill);
    p.drawRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    // Hover and press lay a veil over the fill: dark on light buttons, light on dark ones.
    const qreal veil = qMin(1.0, hover_->value() + (isDown() ? 0.6 : 0.0));
    // Hover alone reaches 1, so the 0.6 for a press shows when the pointer is elsewhere, as with
    // Space, or while the fade is still running.
    if (veil > 0) {
        // A fully transparent fill counts as light.
        const bool darkFill = style_.fill.alpha() > 0 && style_.fill.lightness() < 128;
        QColor overlay = darkFill ? style_.text : style_.hover;
        overlay.setAlphaF((darkFill ? 0.16f : overlay.alphaF()) * float(veil));
        p.setPen(Qt::NoPen);
        p.setBrush(overlay);
        p.drawRoundedRect(body, radius, radius);
    }
    // The ring goes round the whole widget, shadow room included, so its radius grows by the
    // inset.
    if (hasFocus())
        paint::focusRing(p, QRectF(rect()), radius + inset, style_.focusRing);

    const QFont f = textFont(style_.textSize, style_.bold);
    const int textWidth = QFontMetrics(f).horizontalAdvance(text());
    const int iconWidth = iconName_.isEmpty() ? 0 : style_.iconSize + (text().isEmpty() ? 0 : style_.iconGap);
    qreal x = body.center().x() - (textWidth + iconWidth) / 2.0;
    if (!iconName_.isEmpty()) {
        Icon::paint(p, QRectF(x, body.center().y() - style_.iconSize / 2.0, style_.iconSize, style_.iconSize),
                    iconName_, style_.text);
        x += iconWidth;
    }
    p.setFont(f);
    p.setPen(style_.text);
    p.drawText(QRectF(x, body.top(), textWidth + 1, body.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace ui
