/*
 * Converts between Qt's and X11's descriptions of keys and modifiers by table lookup and bit
 * arithmetic, without talking to the X server. For a hotkey, keysymForQtKey() and
 * modifierMaskForQt() give what to grab; modifierMaskOfKeycodes() finds the bit a lock key sets,
 * and lockVariantMasks() widens the hotkey's mask with such bits, because a passive grab matches
 * the modifier state exactly.
 */
#include "platform/xcb_key_mapping.h"

#include <QChar>
#include <X11/keysym.h>
#include <array>
#include <utility>
#include <xcb/xproto.h>

namespace XcbKeyMapping {

// The same four bits that modifierMaskForQt() can set. An event's state is reduced to them before
// it is compared with a hotkey, so CapsLock or a held mouse button does not prevent a match.
const uint16_t kHotkeyModifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

namespace {

// Named keys whose keysym does not follow from the key's code.
constexpr std::array<std::pair<int, uint32_t>, 31> kNamedKeys{{
    {Qt::Key_Escape, XK_Escape},
    {Qt::Key_Tab, XK_Tab},
    {Qt::Key_Backtab, XK_ISO_Left_Tab},
    {Qt::Key_Backspace, XK_BackSpace},
    {Qt::Key_Return, XK_Return},
    {Qt::Key_Enter, XK_KP_Enter},
    {Qt::Key_Insert, XK_Insert},
    {Qt::Key_Delete, XK_Delete},
    {Qt::Key_Pause, XK_Pause},
    {Qt::Key_Print, XK_Print},
    {Qt::Key_SysReq, XK_Sys_Req},
    {Qt::Key_Clear, XK_Clear},
    {Qt::Key_Home, XK_Home},
    {Qt::Key_End, XK_End},
    {Qt::Key_Left, XK_Left},
    {Qt::Key_Up, XK_Up},
    {Qt::Key_Right, XK_Right},
    {Qt::Key_Down, XK_Down},
    {Qt::Key_PageUp, XK_Page_Up},
    {Qt::Key_PageDown, XK_Page_Down},
    {Qt::Key_CapsLock, XK_Caps_Lock},
    {Qt::Key_NumLock, XK_Num_Lock},
    {Qt::Key_ScrollLock, XK_Scroll_Lock},
    {Qt::Key_Menu, XK_Menu},
    {Qt::Key_Help, XK_Help},
    {Qt::Key_Shift, XK_Shift_L},
    {Qt::Key_Control, XK_Control_L},
    {Qt::Key_Alt, XK_Alt_L},
    {Qt::Key_Meta, XK_Meta_L},
    {Qt::Key_Super_L, XK_Super_L},
    {Qt::Key_Super_R, XK_Super_R},
}};

} // namespace

uint32_t keysymForQtKey(Qt::Key key) {
    const int code = int(key);
    // Printable Latin-1 keys: Qt's key code is the upper-case character, X's keysym the character itself.
    if (code >= 0x20 && code <= 0xff)
        return QChar(code).toLower().unicode();
    // Both sides number F1 to F35 without gaps, so the offset carries over: Key_F5 lies 4 after
    // Key_F1 and gives XK_F1 + 4.
    if (code >= Qt::Key_F1 && code <= Qt::Key_F35)
        return XK_F1 + uint32_t(code - Qt::Key_F1);
    for (const auto& [qtKey, keysym] : kNamedKeys) {
        if (qtKey == code)
            return keysym;
    }
    // No keysym is known for the key; registerHotkey() reports this 0 as InvalidKey.
    return 0;
}

// The way back for printable Latin-1 keysyms: 0x61 (XK_a) gives 0x41, Qt::Key_A. Others, such as
// those of function keys, give 0.
int qtKeyForPrintableKeysym(uint32_t keysym) {
    if (keysym < 0x20 || keysym > 0xff)
        return 0;
    const char16_t upper = QChar(char16_t(keysym)).toUpper().unicode();
    // ÿ and µ have upper-case forms outside Latin-1; Qt codes those keys by the character itself.
    return upper <= 0xff ? int(upper) : int(keysym);
}

// Bits 13 and 14 of the state hold the keyboard group, and a group takes two columns, the
// unshifted one first. State 0x2000 is group 1 and gives column 2; with 2 keysyms per key code
// that column does not exist, and column 0 is used.
int unshiftedColumn(uint16_t state, int keysymsPerKeycode) {
    const int column = 2 * ((state >> 13) & 3);
    return column < keysymsPerKeycode ? column : 0;
}

uint16_t modifierMaskForQt(Qt::KeyboardModifiers modifiers) {
    uint16_t mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

QList<uint16_t> lockVariantMasks(uint16_t base, uint16_t capsLockMask, uint16_t numLockMask,
                                 uint16_t scrollLockMask) {
    const std::array<uint16_t, 3> locks{capsLockMask, numLockMask, scrollLockMask};
    QList<uint16_t> masks;
    // The bits of `subset` choose which locks are on. A lock whose mask is 0 only repeats earlier
    // masks, which are dropped below: base 4 with locks 2, 16 and 0 gives 4, 6, 20 and 22.
    for (unsigned subset = 0; subset < 8; ++subset) {
        uint16_t mask = base;
        for (unsigned bit = 0; bit < locks.size(); ++bit) {
            if (subset & (1u << bit))
                mask |= locks[bit];
        }
        if (!masks.contains(mask))
            masks.append(mask);
    }
    return masks;
}

// The map has eight rows of `keycodesPerModifier` codes, from Shift in row 0 to Mod5 in row 7, and
// the first row holding one of `keycodes` decides. With 4 codes per row, a match at index 17 is in
// row 4 and gives 16, the Mod2 bit.
uint16_t modifierMaskOfKeycodes(const QList<uint8_t>& modifierMap, int keycodesPerModifier,
                                const QList<uint8_t>& keycodes) {
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < keycodesPerModifier; ++column) {
            const qsizetype index = qsizetype(row) * keycodesPerModifier + column;
            // A map shorter than eight full rows ends the search here instead of being read past
            // its end.
            if (index >= modifierMap.size())
                return 0;
            const uint8_t keycode = modifierMap[index];
            // 0 fills unused places in the map and is no key, so it must not match.
            if (keycode != 0 && keycodes.contains(keycode))
                return uint16_t(1u << row);
        }
    }
    return 0;
}

} // namespace XcbKeyMapping
