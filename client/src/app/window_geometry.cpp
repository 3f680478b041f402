/*
 * Fits the window inside the area left after the frame: 1024 x 768 with the default margins gives
 * 1008 x 728.
 */
#include "app/window_geometry.h"

#include <QSize>

QRect initialMainWindowGeometry(const QRect& availableArea, const QMargins& frame) {
    const QRect inside = availableArea.marginsRemoved(frame);
    const QSize size = QSize(1280, 800).boundedTo(inside.size());
    QRect result(QPoint(), size);
    result.moveCenter(inside.center());
    return result;
}
