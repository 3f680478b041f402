// Test helper: another X client that grabs a key combination on the root window and holds the grab
// until its stdin closes. Prints "grabbed" or "refused" (exit code 1).
// Usage: helper_key_grabber <keysym, hex> <modifier mask> [all-locks]
#include "xcb_key_grabber.h"
#include "xcb_key_mapping.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    const auto keysym = uint32_t(std::strtoul(argv[1], nullptr, 16));
    const auto base = uint16_t(std::strtoul(argv[2], nullptr, 0));
    const bool allLocks = argc > 3 && std::strcmp(argv[3], "all-locks") == 0;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 2;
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
    xcb_disconnect(connection);
    return 0;
}
