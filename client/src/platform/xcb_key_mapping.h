#pragma once

#include <QList>
#include <Qt>
#include <cstdint>

// Pure translations from Qt's key vocabulary to the X11 core protocol's, used by the xcb hotkey
// service. Kept apart from the X connection so that they can be tested without a display.
namespace XcbKeyMapping {

// The modifier bits (Shift, Control, Mod1 = Alt, Mod4 = Meta/Super) that tell hotkeys apart. Lock bits
// (CapsLock, NumLock, ScrollLock) are not among them: a hotkey fires whatever their state.
extern const uint16_t kHotkeyModifiers;

// The keysym that X reports for `key`, or 0 when there is none. Letters map to their lower-case keysym
// (the one in a key's first column), so that the keycode is found on every layout that has the letter.
uint32_t keysymForQtKey(Qt::Key key);

// The Qt key of a printable Latin-1 keysym (letters upper-case, as Qt codes them), or 0 for any other
// keysym. The inverse of keysymForQtKey() for those keys.
int qtKeyForPrintableKeysym(uint32_t keysym);

// The column of the core keyboard mapping that holds a key's unshifted keysym in the XKB group of the
// X event `state` (bits 13 and 14): two columns per group. Column 0 when the key has fewer columns.
int unshiftedColumn(uint16_t state, int keysymsPerKeycode);

// The X modifier mask for `modifiers`; modifiers without an X equivalent (keypad, group switch) are dropped.
uint16_t modifierMaskForQt(Qt::KeyboardModifiers modifiers);

// `base | s` for every subset `s` of the three lock bits, without duplicates, starting with `base`.
// A lock bit of 0 (no key carries that lock) adds no variants.
QList<uint16_t> lockVariantMasks(uint16_t base, uint16_t capsLockMask, uint16_t numLockMask,
                                 uint16_t scrollLockMask);

// The modifier bit (1 << index) of the first of the eight modifier rows that holds one of `keycodes`,
// or 0. `modifierMap` is the server's map: 8 rows of `keycodesPerModifier` keycodes each.
uint16_t modifierMaskOfKeycodes(const QList<uint8_t>& modifierMap, int keycodesPerModifier,
                                const QList<uint8_t>& keycodes);

} // namespace XcbKeyMapping
