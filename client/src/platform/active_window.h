#pragma once

#include <QString>
#include <optional>

// The title of the window the user was working in, as the window manager names it on X11
// (_NET_ACTIVE_WINDOW, its _NET_WM_NAME or else WM_NAME). Nothing elsewhere (Wayland, no window
// manager), for a window without a title, and for this program's own windows.
std::optional<QString> activeWindowTitle();
