#pragma once

#include <QString>
#include <optional>

// The system clipboard, as far as the capture needs it.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // The clipboard's plain text, or nothing when it holds no text (empty, or only an image).
    virtual std::optional<QString> readText() = 0;
};

// The clipboard of QGuiApplication (the X selection under xcb). Needs a QGuiApplication.
class QtClipboard : public Clipboard {
public:
    std::optional<QString> readText() override;
};
