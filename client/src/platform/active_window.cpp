#include "platform/active_window.h"

#include <QGuiApplication>
#include <QWindow>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace {

using Reply = std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, uint16_t(std::strlen(name)), name),
                              nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

Reply property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
    return Reply(xcb_get_property_reply(
                     connection, xcb_get_property(connection, 0, window, name, type, 0, 4096), nullptr),
                 &std::free);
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
    const Reply active = property(connection, root, atom(connection, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    if (!active || active->format != 32 || xcb_get_property_value_length(active.get()) < 4)
        return std::nullopt;
    const xcb_window_t window = *static_cast<const xcb_window_t*>(xcb_get_property_value(active.get()));
    if (window == XCB_WINDOW_NONE || isOwnWindow(window))
        return std::nullopt;
    QString title = QString::fromUtf8(bytesOf(
        property(connection, window, atom(connection, "_NET_WM_NAME"), atom(connection, "UTF8_STRING"))));
    if (title.isEmpty())
        title = QString::fromLatin1(bytesOf(property(connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING)));
    title = title.trimmed();
    return title.isEmpty() ? std::nullopt : std::optional<QString>(title);
}
