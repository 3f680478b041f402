/*
 * Paints a rounded panel whose shadow has its room in the widget's own contents margins, while the
 * style's padding is applied separately through the layout.
 */
#include "ui/card.h"

#include "ui/accessibility.h"
#include "ui/paint_helpers.h"
#include "ui/theme.h"

#include <QLayout>
#include <QPainter>

namespace ui {

Card::Card(QWidget* parent)
    : QFrame(parent)
    , style_(CardStyle::defaults()) {
    installAccessibleFactory();
    setFrameShape(QFrame::NoFrame);
    // Keeps room for the shadow, with half as much on top; the painted body and the layout both
    // start inside these margins.
    setContentsMargins(paint::ShadowSpread, paint::ShadowSpread / 2, paint::ShadowSpread,
                       paint::ShadowSpread);
}

void Card::setCardStyle(const CardStyle& style) {
    style_ = style;
    // A layout installed later is not touched here and takes contentMargins itself.
    if (layout())
        layout()->setContentsMargins(contentMargins());
    update();
}

QMargins Card::contentMargins() const {
    return {style_.padding, style_.padding, style_.padding, style_.padding};
}

void Card::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body = QRectF(contentsRect());
    paint::shadow(p, body, style_.radius, style_.shadow, style_.elevation);
    p.setPen(style_.border.alpha() ? QPen(style_.border, 1) : Qt::NoPen);
    p.setBrush(style_.fill);
    p.drawRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), style_.radius, style_.radius);
}

} // namespace ui
