/*
 * Draws a checkable button as a sliding switch. QAbstractButton holds the checked state; each
 * change of it, by pointer, key or code, emits toggled(), which sends position_ towards 1 (on) or
 * 0 (off). The animation asks for repaints, and paintEvent() derives colours, thumb size and thumb
 * place from that one value.
 */
#include "ui/switch.h"

#include "ui/accessibility.h"
#include "ui/animation.h"
#include "ui/paint_helpers.h"
#include "ui/theme.h"

#include <QKeyEvent>
#include <QPainter>

namespace ui {

Switch::Switch(QWidget* parent)
    : QAbstractButton(parent)
    , style_(SwitchStyle::defaults())
    , position_(new AnimatedValue(0, tokens::DurationShort, this)) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(position_, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::toggled, this, [this](bool on) { position_->animateTo(on ? 1.0 : 0.0); });
}

void Switch::setSwitchStyle(const SwitchStyle& style) {
    style_ = style;
    updateGeometry();
    update();
}

QSize Switch::sizeHint() const {
    // Leaves 2 pixels on each side for the focus ring: a 40 by 22 track asks for 44 by 26.
    return {style_.width + 4, style_.height + 4};
}

void Switch::keyPressEvent(QKeyEvent* event) {
    if (isEnterKey(*event)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void Switch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(tokens::DisabledOpacity);
    const qreal t = position_->value();
    const QRectF track(QPointF((width() - style_.width) / 2.0, (height() - style_.height) / 2.0),
                       QSizeF(style_.width, style_.height));
    const qreal r = track.height() / 2;
    p.setPen(t < 0.5 ? QPen(style_.border, 1.5) : Qt::NoPen);
    p.setBrush(mix(style_.trackOff, style_.trackOn, t));
    p.drawRoundedRect(track, r, r);
    // The thumb grows as it moves: on a track 22 high it is 16 wide when off and 18 when on.
    const qreal thumb = track.height() - 6 + 2 * t;
    // The centre travels between the middles of the two rounded ends: a 40 by 22 track gives 11 to
    // 29 from its left edge.
    const qreal x = track.left() + r + (track.width() - 2 * r) * t;
    p.setPen(Qt::NoPen);
    p.setBrush(mix(style_.thumbOff, style_.thumbOn, t));
    p.drawEllipse(QPointF(x, track.center().y()), thumb / 2, thumb / 2);
    if (hasFocus())
        paint::focusRing(p, track.adjusted(-2, -2, 2, 2), r + 2);
}

} // namespace ui
