#pragma once

#include "ui/card.h"

class KeybindInputField;
class KeyUnshifter;

// The settings section for the capture key combination: a bordered card with a short explanation and a
// row of a keyboard icon and the key-combination field.
class QuickCaptureShortcutSection : public ui::Card {
    Q_OBJECT
public:
    // `keys` (ScreenContext::keys) must outlive the section.
    explicit QuickCaptureShortcutSection(const KeyUnshifter& keys, QWidget* parent = nullptr);

    KeybindInputField* keybindField() const { return field_; }

private:
    KeybindInputField* field_;
};
