#pragma once

#include <QtGlobal>

// The X11 side of opening a window for the user's own action. A window manager that prevents focus
// stealing gives a new window the focus only when its _NET_WM_USER_TIME is not older than the user's
// last action in the focused window, and honours a _NET_ACTIVE_WINDOW request on the same terms. Qt
// takes both times from the last X event this process saw; a window process that waited, hidden, for
// the user's key press saw none since it started, so its times are old. The key press's own time,
// handed over by the process that received it, is the right one.
namespace X11UserTime {

// Makes `userTime` the time this process's next window shows and activates with: Qt then sets it as
// the window's _NET_WM_USER_TIME before mapping it, and sends it with the _NET_ACTIVE_WINDOW request
// of QWidget::activateWindow(). Never moves Qt's time backwards. Does nothing off X11 or for 0.
void adopt(quint32 userTime);

// The X server's time now, for an action the user took outside any window of this process (starting
// the program a second time, a desktop shortcut that runs it): adopted, it lets the window the user
// asked for take the focus. 0 off X11.
quint32 now();

} // namespace X11UserTime
