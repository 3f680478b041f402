#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

// Keyboard state as the key-combination field needs it, from the parts of a key event.
namespace KeyboardState {

struct ModifiersDown {
    bool ctrl = false;
    bool alt = false;
    bool meta = false;
    bool shift = false;
    friend bool operator==(const ModifiersDown&, const ModifiersDown&) = default;
};

// The modifiers held at a key-down: those of the event plus the pressed key itself when it is a
// modifier key (some platforms report a modifier's own press without its bit).
ModifiersDown modifiersDown(Qt::KeyboardModifiers modifiers, int key);

// The words of the held modifiers, in the fixed order "Ctrl", "Alt", "Meta", "Shift".
QStringList modifierWords(const ModifiersDown& down);

// Whether `key` is one of the eight modifier keys (left and right Shift, Control, Alt and Meta).
bool isModifierKey(int key);

// The key's label: the upper-case letter, the digit, "Enter" for Enter and Return, the name of other
// named keys ("F1", "Escape", "Tab", ...), a single blank for the space bar, the character for other
// printable keys (taken from `text`, the event's text, when the key code has none), "" when none.
QString keyLabel(int key, const QString& text = {});

} // namespace KeyboardState
