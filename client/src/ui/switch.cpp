#include "ui/switch.h"

#include "ui/animation.h"
#include "ui/theme.h"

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
    return {style_.width + 4, style_.height + 4};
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
    const qreal thumb = track.height() - 6 + 2 * t;
    const qreal x = track.left() + r + (track.width() - 2 * r) * t;
    p.setPen(Qt::NoPen);
    p.setBrush(mix(style_.thumbOff, style_.thumbOn, t));
    p.drawEllipse(QPointF(x, track.center().y()), thumb / 2, thumb / 2);
    if (hasFocus()) {
        p.setPen(QPen(style_.border, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(track.adjusted(-2, -2, 2, 2), r + 2, r + 2);
    }
}

} // namespace ui
