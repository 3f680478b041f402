/*
 * Works out which key a shifted key press would have been without Shift: it asks the X server for
 * the pressed key code's keysyms and turns the one in the unshifted column into a Qt key. A key
 * code out of range or a failed request goes to the US-layout fallback. The factory picks this
 * class only when Qt has an X connection.
 */
#include "platform/xcb_key_unshifter.h"

#include "platform/xcb_key_mapping.h"

#include <QGuiApplication>
#include <cstdlib>

XcbKeyUnshifter::XcbKeyUnshifter(xcb_connection_t* connection_)
    : connection(connection_) {}

int XcbKeyUnshifter::unshiftedKey(int key, quint32 nativeScanCode, quint32 nativeModifiers,
                                  Qt::KeyboardModifiers modifiers) const {
    if (!modifiers.testFlag(Qt::ShiftModifier))
        return key;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    // Guards the request and the cast to an 8-bit keycode below: an event without a real scan code
    // (0) lies under the minimum.
    if (nativeScanCode < setup->min_keycode || nativeScanCode > setup->max_keycode)
        return fallback.unshiftedKey(key, nativeScanCode, nativeModifiers, modifiers);
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, xcb_keycode_t(nativeScanCode), 1), nullptr);
    if (!reply)
        return fallback.unshiftedKey(key, nativeScanCode, nativeModifiers, modifiers);
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply);
    const int perKeycode = reply->keysyms_per_keycode;
    const int column = XcbKeyMapping::unshiftedColumn(uint16_t(nativeModifiers), perKeycode);
    // The keysyms live inside the reply, so the value is copied out before the reply is freed.
    const uint32_t keysym = perKeycode > 0 ? keysyms[column] : 0;
    std::free(reply);
    // A named key (F1, Tab, ...) already is its own key; only printable keys change with Shift.
    const int unshifted = XcbKeyMapping::qtKeyForPrintableKeysym(keysym);
    return unshifted != 0 ? unshifted : key;
}

std::unique_ptr<KeyUnshifter> createKeyUnshifter() {
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        if (xcb_connection_t* connection = x11->connection())
            return std::make_unique<XcbKeyUnshifter>(connection);
    }
    return std::make_unique<UsLayoutKeyUnshifter>();
}
