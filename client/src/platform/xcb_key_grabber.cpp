/*
 * Translates a keysym into key codes and asks the X server for passive grabs of them on the root
 * window. A caller gets the codes from keycodesFor() and the lock bits from lockMasks(), builds
 * the masks, and passes codes and masks to grabAll(); the list that comes back is what ungrab()
 * needs later. The lookups share a key symbol table that is loaded on first use and kept until
 * refreshMapping() drops it, so codes found before a mapping change have to be looked up again
 * after it.
 */
#include "platform/xcb_key_grabber.h"

#include "platform/xcb_key_mapping.h"

#include <QDebug>
#include <X11/keysym.h>
#include <cstdlib>
#include <xcb/xcb_keysyms.h>

void XcbKeyGrabber::SymbolsDeleter::operator()(xcb_key_symbols_t* symbols) const {
    xcb_key_symbols_free(symbols);
}

XcbKeyGrabber::XcbKeyGrabber(xcb_connection_t* connection_, xcb_window_t root_)
    : connection(connection_)
    , root(root_) {}

XcbKeyGrabber::~XcbKeyGrabber() = default;

// Loads the table on the first call after construction or refreshMapping(). The result can be
// null, which keycodesFor() answers with an empty list.
xcb_key_symbols_t* XcbKeyGrabber::symbols() {
    if (!keySymbols)
        keySymbols.reset(xcb_key_symbols_alloc(connection));
    return keySymbols.get();
}

void XcbKeyGrabber::refreshMapping() {
    keySymbols.reset();
}

QList<uint8_t> XcbKeyGrabber::keycodesFor(uint32_t keysym) {
    QList<uint8_t> keycodes;
    if (keysym == 0 || !symbols())
        return keycodes;
    xcb_keycode_t* found = xcb_key_symbols_get_keycode(symbols(), keysym);
    if (!found)
        return keycodes;
    // The list ends with XCB_NO_SYMBOL, which is also key code 0: never grab that.
    for (xcb_keycode_t* code = found; *code != XCB_NO_SYMBOL; ++code) {
        // A code listed twice is kept once, so grabAll() does not request the same grab again.
        if (!keycodes.contains(*code))
            keycodes.append(*code);
    }
    std::free(found);
    return keycodes;
}

XcbKeyGrabber::LockMasks XcbKeyGrabber::lockMasks() {
    LockMasks masks;
    const QList<uint8_t> numLockKeys = keycodesFor(XK_Num_Lock);
    const QList<uint8_t> scrollLockKeys = keycodesFor(XK_Scroll_Lock);
    xcb_get_modifier_mapping_reply_t* reply =
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr);
    // Without a reply NumLock and ScrollLock stay 0, and CapsLock keeps its fixed bit.
    if (!reply)
        return masks;
    const uint8_t* map = xcb_get_modifier_mapping_keycodes(reply);
    // Copied, because the key codes lie inside the reply that is freed below.
    const QList<uint8_t> modifierMap(map, map + xcb_get_modifier_mapping_keycodes_length(reply));
    const int perModifier = reply->keycodes_per_modifier;
    std::free(reply);
    masks.numLock = XcbKeyMapping::modifierMaskOfKeycodes(modifierMap, perModifier, numLockKeys);
    masks.scrollLock = XcbKeyMapping::modifierMaskOfKeycodes(modifierMap, perModifier, scrollLockKeys);
    return masks;
}

std::optional<QList<XcbKeyGrab>> XcbKeyGrabber::grabAll(const QList<uint8_t>& keycodes,
                                                        const QList<uint16_t>& masks) {
    // Send every request first and check the cookies afterwards: one round trip instead of one per grab.
    QList<std::pair<XcbKeyGrab, xcb_void_cookie_t>> requests;
    for (uint8_t keycode : keycodes) {
        for (uint16_t mask : masks) {
            // owner_events false: the press is reported to the root window even when one of our own
            // windows has the focus, so the hotkey fires there too.
            const xcb_void_cookie_t cookie = xcb_grab_key_checked(connection, 0, root, mask, keycode,
                                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            requests.append({XcbKeyGrab{keycode, mask}, cookie});
        }
    }
    QList<XcbKeyGrab> granted;
    bool refused = false;
    // The loop goes on after a refusal, since the remaining cookies tell which grabs were granted
    // and must be released. With 2 key codes and 4 masks, one refusal among the 8 requests
    // releases the other 7.
    for (const auto& [grab, cookie] : requests) {
        if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
            refused = true;
            std::free(error);
        } else {
            granted.append(grab);
        }
    }
    // With no key codes or no masks nothing is refused, and the result is an empty list rather
    // than nothing.
    if (!refused)
        return granted;
    ungrab(granted);
    return std::nullopt;
}

void XcbKeyGrabber::ungrab(const QList<XcbKeyGrab>& grabs) {
    for (const XcbKeyGrab& grab : grabs)
        xcb_ungrab_key(connection, grab.keycode, root, grab.modifiers);
    // xcb only buffers the requests above; without the flush the keys could stay grabbed until
    // something else sends the buffer.
    xcb_flush(connection);
}
