/*
 * Injects keys and watches windows over one xcb connection. The constructor selects the root
 * window's structure events, which then queue up until nextEvent reads them for either wait. A
 * wait drops the events it does not match, so waits must follow the order in which the windows
 * change. After a failed connection the root, atoms and key symbols keep their defaults, so
 * isUsable() has to be checked first.
 */
#include "x_display.h"

#include <cstring>
#include <poll.h>
#include <xcb/xtest.h>

namespace {

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

// xcb allocates replies with malloc, so they need free and not delete. A null reply can be wrapped
// too, as unique_ptr then skips the deleter.
template <typename Reply>
ReplyPtr<Reply> own(Reply* reply) {
    return ReplyPtr<Reply>(reply, &std::free);
}

} // namespace

XDisplay::XDisplay()
    : connection(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(connection))
        return;
    root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // The version reply awaited next follows this request in the server's order, so windows mapped
    // after the constructor returns are reported.
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &events);
    const auto xtest =
        own(xcb_test_get_version_reply(connection, xcb_test_get_version(connection, 2, 2), nullptr));
    keySymbols = xcb_key_symbols_alloc(connection);
    netWmName = atom("_NET_WM_NAME");
    utf8String = atom("UTF8_STRING");
    usable = xtest != nullptr && keySymbols != nullptr;
}

XDisplay::~XDisplay() {
    if (keySymbols)
        xcb_key_symbols_free(keySymbols);
    xcb_disconnect(connection);
}

void XDisplay::pressChord(const QList<uint32_t>& keysyms, QElapsedTimer& pressed) {
    for (qsizetype i = 0; i + 1 < keysyms.size(); ++i)
        fakeKey(XCB_KEY_PRESS, keysyms[i]);
    // Sends the modifiers before the clock starts, so the time begins with the last key alone.
    // `keysyms` must not be empty, because last() is taken below.
    xcb_flush(connection);
    pressed.start();
    fakeKey(XCB_KEY_PRESS, keysyms.last());
    for (qsizetype i = keysyms.size() - 1; i >= 0; --i)
        fakeKey(XCB_KEY_RELEASE, keysyms[i]);
    xcb_flush(connection);
}

void XDisplay::focus(xcb_window_t window) {
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    // The server handles requests in order, so this discarded reply shows that the focus request
    // was processed.
    own(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

xcb_window_t XDisplay::waitForMapped(const QString& name, QDeadlineTimer deadline) {
    while (const Event event = nextEvent(deadline)) {
        if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY)
            continue;
        const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
        if (const xcb_window_t window = namedWindow(map->window, name))
            return window;
    }
    return 0;
}

bool XDisplay::waitForUnmapped(xcb_window_t window, QDeadlineTimer deadline) {
    while (const Event event = nextEvent(deadline)) {
        // The mask drops the bit that marks events sent by a client. The synthetic UnmapNotify
        // that ICCCM asks of a withdrawing client arrives as 146, and 146 & 0x7f is 18,
        // XCB_UNMAP_NOTIFY.
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_UNMAP_NOTIFY &&
            reinterpret_cast<const xcb_unmap_notify_event_t*>(event.get())->window == window)
            return true;
        if (type == XCB_DESTROY_NOTIFY &&
            reinterpret_cast<const xcb_destroy_notify_event_t*>(event.get())->window == window)
            return true;
    }
    return false;
}

XDisplay::Event XDisplay::nextEvent(QDeadlineTimer deadline) {
    for (;;) {
        // Comes before the sleep: waiting for a reply may already have moved events from the
        // socket into xcb's queue, where poll() cannot see them.
        if (xcb_generic_event_t* event = xcb_poll_for_event(connection))
            return Event(event, &std::free);
        if (xcb_connection_has_error(connection) || deadline.hasExpired())
            return Event(nullptr, &std::free);
        pollfd socket{xcb_get_file_descriptor(connection), POLLIN, 0};
        ::poll(&socket, 1, int(deadline.remainingTime()));
    }
}

xcb_window_t XDisplay::namedWindow(xcb_window_t window, const QString& name) {
    if (windowName(window) == name)
        return window;
    // Searches one level down, and a null tree means that the window is already gone.
    const auto tree = own(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    if (!tree)
        return 0;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        if (windowName(children[i]) == name)
            return children[i];
    }
    return 0;
}

QString XDisplay::windowName(xcb_window_t window) {
    for (const auto& [property, type] :
         {std::pair{netWmName, utf8String},
          std::pair{xcb_atom_t(XCB_ATOM_WM_NAME), xcb_atom_t(XCB_ATOM_STRING)}}) {
        // Reads up to 1024 four-byte units, 4096 bytes. A missing property or one of another type
        // fails the type check below, and the next pair is tried.
        const auto reply = own(xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, property, type, 0, 1024), nullptr));
        if (reply && reply->type == type) {
            const char* text = static_cast<const char*>(xcb_get_property_value(reply.get()));
            const int length = xcb_get_property_value_length(reply.get());
            return type == utf8String ? QString::fromUtf8(text, length) : QString::fromLatin1(text, length);
        }
    }
    return {};
}

xcb_atom_t XDisplay::atom(const char* name) {
    const auto reply = own(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

void XDisplay::fakeKey(uint8_t type, uint32_t keysym) {
    // A keysym the layout lacks sends nothing. Shift is not added for a keysym that needs it, so
    // the chord has to name it.
    const auto keycodes = own(xcb_key_symbols_get_keycode(keySymbols, keysym));
    if (keycodes && keycodes.get()[0] != xcb_keycode_t(XCB_NO_SYMBOL))
        xcb_test_fake_input(connection, type, keycodes.get()[0], XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}
