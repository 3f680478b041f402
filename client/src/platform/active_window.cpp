#include "platform/active_window.h"

#include <QGuiApplication>
#include <QWindow>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace {

using Reply = std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)>;

// The atoms this reads, asked of the server once (together, one round trip) on the first capture rather
// than on every key press: an atom keeps its number for as long as the server runs, and the program has
// one X connection. They are made if missing, so a window manager started later is still seen.
struct Atoms {
    xcb_atom_t wmCheck;
    xcb_atom_t activeWindow;
    xcb_atom_t wmName;
    xcb_atom_t utf8String;
};

const Atoms& atoms(xcb_connection_t* connection) {
    static const Atoms known = [connection] {
        const char* names[] = {"_NET_SUPPORTING_WM_CHECK", "_NET_ACTIVE_WINDOW", "_NET_WM_NAME",
                               "UTF8_STRING"};
        xcb_intern_atom_cookie_t cookies[4];
        for (int i = 0; i < 4; ++i) {
            cookies[i] = xcb_intern_atom(connection, 0, uint16_t(std::strlen(names[i])), names[i]);
        }
        xcb_atom_t found[4];
        for (int i = 0; i < 4; ++i) {
            const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
                xcb_intern_atom_reply(connection, cookies[i], nullptr), &std::free);
            found[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        }
        return Atoms{found[0], found[1], found[2], found[3]};
    }();
    return known;
}

// Nothing for a window that is gone (its error is taken here, not left for Qt to report).
Reply property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
    xcb_generic_error_t* error = nullptr;
    Reply reply(xcb_get_property_reply(connection,
                                       xcb_get_property(connection, 0, window, name, type, 0, 4096), &error),
                &std::free);
    std::free(error);
    return reply;
}

xcb_window_t windowIn(const Reply& reply) {
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) {
        return XCB_WINDOW_NONE;
    }
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

// Whether a window manager runs: the check window it names on the root exists and names itself. One that
// has gone can leave its _NET_ACTIVE_WINDOW behind on the root, naming a window it no longer manages.
bool windowManagerRuns(xcb_connection_t* connection, xcb_window_t root) {
    const xcb_atom_t check = atoms(connection).wmCheck;
    const xcb_window_t child = windowIn(property(connection, root, check, XCB_ATOM_WINDOW));
    return child != XCB_WINDOW_NONE && windowIn(property(connection, child, check, XCB_ATOM_WINDOW)) == child;
}

QByteArray bytesOf(const Reply& reply) {
    if (!reply || reply->format != 8)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

bool isOwnWindow(xcb_window_t window) {
    for (const QWindow* own : QGuiApplication::allWindows())
        if (own->handle() && own->winId() == window)
            return true;
    return false;
}

} // namespace

std::optional<QString> activeWindowTitle() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    if (!windowManagerRuns(connection, root)) {
        return std::nullopt;
    }
    const xcb_window_t window =
        windowIn(property(connection, root, atoms(connection).activeWindow, XCB_ATOM_WINDOW));
    if (window == XCB_WINDOW_NONE || isOwnWindow(window))
        return std::nullopt;
    QString title = QString::fromUtf8(
        bytesOf(property(connection, window, atoms(connection).wmName, atoms(connection).utf8String)));
    if (title.isEmpty())
        title = QString::fromLatin1(bytesOf(property(connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING)));
    title = title.trimmed();
    return title.isEmpty() ? std::nullopt : std::optional<QString>(title);
}
