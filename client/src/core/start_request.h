#pragma once

#include <QString>
#include <QStringList>

// What the user asked for when starting the desktop program (not a capture window, see WindowMode).
enum class StartRequest {
    Window,  // no option: the main window
    Tray,    // --tray: only the tray icon (the window when the desktop has no tray)
    Capture, // --capture: a capture window with the clipboard's text, in the tray when just started
};

// The request in `arguments` (the start arguments without the program name). Arguments that are no
// option of ours, such as the capture window's JSON, are left alone; the last of our options wins.
StartRequest startRequestFromArguments(const QStringList& arguments);

// The line a second start hands to the running program, and back.
QString startRequestMessage(StartRequest request);
// Unknown lines give Window: an older or newer program at least shows its window.
StartRequest startRequestFromMessage(const QString& message);
