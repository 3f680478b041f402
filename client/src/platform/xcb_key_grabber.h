#pragma once

#include <QList>
#include <cstdint>
#include <memory>
#include <optional>
#include <xcb/xcb.h>

// Same declaration as in xcb_keysyms.h, which this header need not pull in.
typedef struct _XCBKeySymbols xcb_key_symbols_t;

// One passive key grab on the root window.
struct XcbKeyGrab {
    uint8_t keycode = 0;
    uint16_t modifiers = 0;
    friend bool operator==(const XcbKeyGrab&, const XcbKeyGrab&) = default;
};

// The X requests behind the global hotkey: key codes of a keysym, the lock modifiers in use, and
// all-or-nothing passive grabs on the root window. Uses a connection it does not own (Qt's).
class XcbKeyGrabber {
public:
    struct LockMasks {
        uint16_t capsLock = XCB_MOD_MASK_LOCK;
        uint16_t numLock = 0;
        uint16_t scrollLock = 0;
    };

    XcbKeyGrabber(xcb_connection_t* connection, xcb_window_t root);
    ~XcbKeyGrabber();
    XcbKeyGrabber(const XcbKeyGrabber&) = delete;
    XcbKeyGrabber& operator=(const XcbKeyGrabber&) = delete;

    // Every key code that carries `keysym` in the current keyboard mapping (never key code 0).
    QList<uint8_t> keycodesFor(uint32_t keysym);
    // The modifier bits that NumLock and ScrollLock really set in the current modifier mapping.
    LockMasks lockMasks();
    // Grabs every key code with every mask. When the server refuses any of them (another client owns
    // it), releases those that succeeded and returns nothing.
    std::optional<QList<XcbKeyGrab>> grabAll(const QList<uint8_t>& keycodes, const QList<uint16_t>& masks);
    void ungrab(const QList<XcbKeyGrab>& grabs);
    // Forget the cached keyboard mapping after the server announced a change.
    void refreshMapping();

private:
    xcb_key_symbols_t* symbols();

    xcb_connection_t* connection;
    xcb_window_t root;
    struct SymbolsDeleter {
        void operator()(xcb_key_symbols_t* symbols) const;
    };
    std::unique_ptr<xcb_key_symbols_t, SymbolsDeleter> keySymbols;
};
