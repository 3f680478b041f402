// Test helper: another X client.
//   helper_key_grabber <keysym, hex> <modifier mask> [all-locks]
//     grabs a key combination on the root window and holds the grab until its stdin closes;
//     prints "grabbed", or "refused" (exit code 1).
//   helper_key_grabber spare
//     prints the highest key code that has no keysym.
//   helper_key_grabber swap <keycode> <keycode>
//     swaps the keysyms of two key codes (a keyboard mapping change; run again to undo).
#include "platform/xcb_key_grabber.h"
#include "platform/xcb_key_mapping.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// The keysyms of every key code, `perKeycode` per key code from `minKeycode` on.
struct KeyboardMapping {
    uint8_t minKeycode = 0;
    int perKeycode = 0;
    QList<xcb_keysym_t> keysyms;

    explicit KeyboardMapping(xcb_connection_t* connection) {
        const xcb_setup_t* setup = xcb_get_setup(connection);
        minKeycode = setup->min_keycode;
        const uint8_t count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
            connection, xcb_get_keyboard_mapping(connection, minKeycode, count), nullptr);
        if (!reply)
            return;
        perKeycode = reply->keysyms_per_keycode;
        const xcb_keysym_t* all = xcb_get_keyboard_mapping_keysyms(reply);
        keysyms = QList<xcb_keysym_t>(all, all + xcb_get_keyboard_mapping_keysyms_length(reply));
        std::free(reply);
    }
    QList<xcb_keysym_t> of(int keycode) const {
        return keysyms.mid((keycode - minKeycode) * perKeycode, perKeycode);
    }
};

int printSpareKeycode(xcb_connection_t* connection) {
    const KeyboardMapping mapping(connection);
    for (int keycode = xcb_get_setup(connection)->max_keycode; keycode > mapping.minKeycode; --keycode) {
        const QList<xcb_keysym_t> keysyms = mapping.of(keycode);
        if (std::all_of(keysyms.cbegin(), keysyms.cend(), [](xcb_keysym_t keysym) { return keysym == 0; })) {
            std::printf("%d\n", keycode);
            return 0;
        }
    }
    return 1;
}

int swapKeycodes(xcb_connection_t* connection, int first, int second) {
    const KeyboardMapping mapping(connection);
    const QList<xcb_keysym_t> firstKeysyms = mapping.of(first);
    const QList<xcb_keysym_t> secondKeysyms = mapping.of(second);
    const auto perKeycode = uint8_t(mapping.perKeycode);
    xcb_change_keyboard_mapping(connection, 1, xcb_keycode_t(first), perKeycode, secondKeysyms.constData());
    xcb_change_keyboard_mapping(connection, 1, xcb_keycode_t(second), perKeycode, firstKeysyms.constData());
    // A round trip, so that the change is made before this program exits.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    return 0;
}

int grabAndHold(xcb_connection_t* connection, int argc, char** argv) {
    const auto keysym = uint32_t(std::strtoul(argv[1], nullptr, 16));
    const auto base = uint16_t(std::strtoul(argv[2], nullptr, 0));
    const bool allLocks = argc > 3 && std::strcmp(argv[3], "all-locks") == 0;
    XcbKeyGrabber grabber(connection, xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root);
    QList<uint16_t> masks{base};
    if (allLocks) {
        const XcbKeyGrabber::LockMasks locks = grabber.lockMasks();
        masks = XcbKeyMapping::lockVariantMasks(base, locks.capsLock, locks.numLock, locks.scrollLock);
    }
    const bool granted = grabber.grabAll(grabber.keycodesFor(keysym), masks).has_value();
    std::puts(granted ? "grabbed" : "refused");
    std::fflush(stdout);
    if (!granted)
        return 1;
    char ignored[64];
    while (::read(STDIN_FILENO, ignored, sizeof ignored) > 0) {
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    int result = 2;
    if (!xcb_connection_has_error(connection)) {
        if (argc >= 2 && std::strcmp(argv[1], "spare") == 0)
            result = printSpareKeycode(connection);
        else if (argc >= 4 && std::strcmp(argv[1], "swap") == 0)
            result = swapKeycodes(connection, std::atoi(argv[2]), std::atoi(argv[3]));
        else if (argc >= 3)
            result = grabAndHold(connection, argc, argv);
    }
    std::fflush(stdout);
    xcb_disconnect(connection);
    return result;
}
