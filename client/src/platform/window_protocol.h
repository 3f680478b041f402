#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>
#include <QtGlobal>
#include <optional>

// The line protocol between the main window process and a capture window process: one JSON object
// per line on the child's stdin (commands) and stdout (method calls).
namespace WindowProtocol {

// Main window -> child window.
struct Command {
    // SetArguments hands a window that was started ahead of time the window arguments it would otherwise
    // have been started with.
    enum class Kind { SetTitle, SetFrame, Center, Show, Close, SetArguments };
    Kind kind = Kind::Show;
    QString title;        // SetTitle
    QRect frame;          // SetFrame: left, top, width, height in logical pixels
    QString arguments;    // SetArguments: the window arguments (a JSON text)
    quint32 userTime = 0; // Show: the X server time of the user's action that asked for it; 0: none
    friend bool operator==(const Command&, const Command&) = default;
};

// Child window -> another window (the main window is id 0).
struct MethodCall {
    int target = 0;
    QString method;
    QString argument;
    friend bool operator==(const MethodCall&, const MethodCall&) = default;
};

// Each encoder gives one line, ending in '\n'.
QByteArray encodeCommand(const Command& command);
QByteArray encodeMethodCall(const MethodCall& call);
// Nothing when the line is not a well-formed message of that direction.
std::optional<Command> decodeCommand(const QByteArray& line);
std::optional<MethodCall> decodeMethodCall(const QByteArray& line);

// Removes the complete lines (without their '\n') from the front of `buffer`; a trailing partial line
// stays for the next read.
QList<QByteArray> takeLines(QByteArray& buffer);

} // namespace WindowProtocol
