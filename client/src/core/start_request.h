#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What the user asked for when starting the desktop program (not a capture window, see WindowMode).
enum class StartRequest {
    Window,  // no option: the main window
    Tray,    // --tray: only the tray icon (the window when the desktop has no tray)
    Capture, // --capture: a capture window with the clipboard's text, in the tray when just started
    Import,  // --import FILE: the main window with the preview of importing FILE
};

// A start's request and the file it names (Import only: an absolute path).
struct StartCommand {
    StartRequest request = StartRequest::Window;
    QString file;

    bool operator==(const StartCommand&) const = default;
};

// The command in `arguments` (the start arguments without the program name). Arguments that are no
// option of ours, such as the capture window's JSON, are left alone; the last of our options wins. A
// relative FILE is taken from `workingDirectory`, since the running program that gets it has its own;
// --import without a FILE is no request.
StartCommand startCommandFromArguments(const QStringList& arguments, const QString& workingDirectory);

// The folder of `--sync-notes DIR` (or `--sync-notes=DIR`), made absolute from `workingDirectory`: a run
// of its own that syncs the notes folder and ends, never handed to a running program. An empty text when
// the option names no folder; nothing without the option.
std::optional<QString> notesSyncFolderFromArguments(const QStringList& arguments,
                                                    const QString& workingDirectory);

// The line a second start hands to the running program, and back.
QString startCommandMessage(const StartCommand& command);
// Unknown lines give Window: an older or newer program at least shows its window.
StartCommand startCommandFromMessage(const QString& message);
