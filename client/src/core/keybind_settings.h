#pragma once

#include <QString>

// The capture key combination, kept in the user's preference store (QSettings) under
// "quick_capture_keybind".

inline constexpr const char* kQuickCaptureKeybindKey = "quick_capture_keybind";
inline constexpr const char* kDefaultQuickCaptureKeybind = "Alt + Shift + 1";

// The stored combination, or "Alt + Shift + 1" when none is stored (the default is not written).
QString getKeybind();

// Stores the text (unchecked: a combination parseHotKey refuses is stored too) and flushes the store,
// announcing nothing. Returns false when the store could not be written.
bool storeKeybind(const QString& text);

// Stores the text (unchecked: a combination parseHotKey refuses is stored too), flushes the store, and
// then announces the text on captureKeybindUpdateController. Returns false, announcing nothing, when the
// store could not be written.
bool saveKeybind(const QString& text);
