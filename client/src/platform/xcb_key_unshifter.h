#pragma once

#include "core/key_unshifter.h"

#include <memory>
#include <xcb/xcb.h>

// Undoes Shift through the X server's current keyboard mapping: the unshifted key of a key code is the
// keysym in the first column of its group. Asks the server at each call, so a layout switched with
// setxkbmap counts at once; the field calls it once per key-down.
class XcbKeyUnshifter final : public KeyUnshifter {
public:
    // `connection` is Qt's (QNativeInterface::QX11Application); it must outlive this object.
    explicit XcbKeyUnshifter(xcb_connection_t* connection);

    int unshiftedKey(int key, quint32 nativeScanCode, quint32 nativeModifiers,
                     Qt::KeyboardModifiers modifiers) const override;

private:
    xcb_connection_t* connection;
    UsLayoutKeyUnshifter fallback;
};

// X11's keyboard mapping under xcb, the US layout's digit row elsewhere. Needs a QGuiApplication.
std::unique_ptr<KeyUnshifter> createKeyUnshifter();
