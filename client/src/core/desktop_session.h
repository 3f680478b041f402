#pragma once

#include <QString>

// Whether the desktop session is Wayland, where a program cannot take a global key combination for
// itself: Qt runs on its Wayland platform, or the session says so (a program forced onto XWayland
// still lives in a Wayland session).
bool isWaylandSession(const QString& platformName, const QString& sessionType);
