#pragma once

#include <QList>
#include <QString>
#include <Qt>
#include <stdexcept>

// The capture key combination as text: words joined by " + ", e.g. "Alt + Shift + 1".

// Raised by parseHotKey; what() is the message shown on the console.
class HotKeyFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class HotKeyScope { System };

struct HotKey {
    // Qt::Key_A..Key_Z, Key_0..Key_9 (the main row, not the keypad), Key_Return (Enter), Key_Escape or
    // Key_Space.
    Qt::Key key = Qt::Key_unknown;
    // Each modifier once, in the order of its first appearance in the text.
    QList<Qt::KeyboardModifier> modifiers;
    HotKeyScope scope = HotKeyScope::System;
    // A fresh random version-4 UUID (without braces) at every parse.
    QString identifier;

    Qt::KeyboardModifiers modifierFlags() const;
};

// Modifier words are "Ctrl", "Alt", "Shift", "Meta" (exactly); key words are "enter", "escape", "space" in
// any case, or one letter or digit. The last key word is the main key. Throws HotKeyFormatError with
// "Unsupported key: <piece>" or `Invalid hotkey string: no main key found in "<text>"`.
HotKey parseHotKey(const QString& text);
