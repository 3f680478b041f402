#pragma once

#include <Qt>
#include <QtGlobal>

// Undoes Shift on a recorded key: X11 reports Shift+8 as "*" on a US layout and as "(" on a German
// one, yet the combination the user pressed, and the key a grab must sit on, is Shift + 8. Which key
// that is only the active keyboard layout knows, so the platform answers it.
class KeyUnshifter {
public:
    virtual ~KeyUnshifter() = default;
    // The Qt key of the key-down's own key without Shift. `nativeScanCode` and `nativeModifiers` are
    // the event's platform parts (the X key code and state under xcb). Returns `key` when Shift is not
    // among `modifiers` or the layout gives nothing better.
    virtual int unshiftedKey(int key, quint32 nativeScanCode, quint32 nativeModifiers,
                             Qt::KeyboardModifiers modifiers) const = 0;
};

// The US layout's digit row, for platforms that do not tell their layout.
class UsLayoutKeyUnshifter final : public KeyUnshifter {
public:
    int unshiftedKey(int key, quint32 nativeScanCode, quint32 nativeModifiers,
                     Qt::KeyboardModifiers modifiers) const override;
};
