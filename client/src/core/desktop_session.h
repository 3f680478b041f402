#pragma once

#include <QString>

// Whether the desktop session is Wayland, where a program cannot take a global key combination for
// itself: Qt runs on its Wayland platform, or the session says so (a program forced onto XWayland
// still lives in a Wayland session).
bool isWaylandSession(const QString& platformName, const QString& sessionType);

// Whether the desktop portal holds the capture key combination for the program; the application sets
// it once it has chosen how global keys reach it. Where it does not on Wayland, the user binds the
// capture command in the desktop's own settings.
void setCaptureKeysThroughPortal(bool portal);
bool captureKeysThroughPortal();
