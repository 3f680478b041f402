#pragma once

#include <QString>
#include <optional>

class Clipboard;

class AccessibilityHelper {
public:
    // The clipboard's plain text, or nothing when it holds none. A clipboard that fails is reported on
    // the console and reads as nothing, so the capture window still opens (with an empty field).
    static std::optional<QString> getSelectedText(Clipboard& clipboard);
};
