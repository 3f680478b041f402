#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// Small painting routines shared by the kit's widgets.
namespace ui::paint {

// How far a soft shadow reaches beyond the shape; raised widgets keep this much room around them.
inline constexpr int ShadowSpread = 3;

// A soft drop shadow under a rounded rectangle, a few translucent layers shifted downwards.
void shadow(QPainter& p, const QRectF& shape, qreal radius, const QColor& color, int elevation);

// The keyboard focus ring (the FocusRing token unless a style names another colour), drawn just inside
// `bounds` so the widget's own rectangle never clips it.
void focusRing(QPainter& p, const QRectF& bounds, qreal radius, const QColor& color = {});

} // namespace ui::paint
