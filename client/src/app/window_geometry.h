#pragma once

#include <QMargins>
#include <QRect>

// Where the main window first opens: 1280 x 800 where that fits, otherwise as much of the screen's
// available area (the screen without its panels and docks) as leaves room for the window manager's
// frame around the window; centred in that area. The result is the window's inside (client) rectangle.
QRect initialMainWindowGeometry(const QRect& availableArea, const QMargins& frame = QMargins(8, 32, 8, 8));
