/*
 * Draws the soft shadow and the keyboard focus ring; each routine saves the painter and restores
 * it, so the caller's pen, brush and opacity survive.
 */
#include "ui/paint_helpers.h"

#include "ui/theme.h"

#include <QPainter>

namespace ui::paint {

void shadow(QPainter& p, const QRectF& shape, qreal radius, const QColor& color, int elevation) {
    if (elevation <= 0)
        return;
    p.save();
    p.setPen(Qt::NoPen);
    const int layers = ShadowSpread;
    for (int i = layers; i >= 1; --i) {
        QColor c = color;
        // With three layers the widest, 2.4 px out, gets 1/4 of the colour's alpha and the
        // narrowest, 0.8 px out, gets 3/4, so the shadow darkens towards the shape.
        c.setAlphaF(color.alphaF() * float(layers - i + 1) / float(layers + 1));
        p.setBrush(c);
        const qreal grow = i * 0.8;
        p.drawRoundedRect(shape.adjusted(-grow, -grow + elevation * 0.5, grow, grow + elevation * 0.5),
                          radius + grow, radius + grow);
    }
    p.restore();
}

void focusRing(QPainter& p, const QRectF& bounds, qreal radius, const QColor& ringColor) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(1.0);
    const qreal half = tokens::FocusRingWidth / 2.0;
    p.setPen(QPen(ringColor.isValid() ? ringColor : color(tokens::FocusRing), tokens::FocusRingWidth));
    p.setBrush(Qt::NoBrush);
    // The pen straddles its path; moving the path in by half the pen's width keeps the outer edge
    // on bounds.
    p.drawRoundedRect(bounds.adjusted(half, half, -half, -half), qMax<qreal>(0, radius - half),
                      qMax<qreal>(0, radius - half));
    p.restore();
}

} // namespace ui::paint
