#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

// Which window this process runs. A capture window gets its window arguments (a JSON object) as its
// last start argument; everything else starts the main window.
struct WindowMode {
    bool capture = false;
    // Capture mode only: the initial highlight text, absent when the arguments carry none or null.
    std::optional<QString> highlight;
    // Capture mode only: where the text came from, absent when the arguments carry none or null.
    std::optional<QString> source;
};

// Raised when capture-window arguments carry a "highlight" or "source" that is neither text nor null.
class WindowArgumentsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// `arguments` are the start arguments without the program name. Capture mode needs the last one to be a
// JSON object whose "type" is "child"; text that is not JSON, or JSON that is not such an object, starts
// the main window.
WindowMode windowModeFromArguments(const QStringList& arguments);
