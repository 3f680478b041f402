#pragma once

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

// The bench's own connection to the X server (DISPLAY). It presses keys itself through XTest, so a
// measurement starts at the key press and not at the start of a helper program, and it sees top-level
// windows come and go through the root window's structure events, so waiting costs no polling and no
// processor time that the programs measured could use.
class XDisplay {
public:
    XDisplay();
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // False when there is no X server or it lacks XTest.
    bool isUsable() const { return usable; }

    // Presses the keys (X keysyms) in order and lets them go in reverse, in one go. `pressed` is started
    // right before the last key goes down.
    void pressChord(const QList<uint32_t>& keysyms, QElapsedTimer& pressed);
    // Gives `window` the keyboard focus; returns once the server has done so.
    void focus(xcb_window_t window);

    // The top-level window named exactly `name` that is mapped next, or 0 at the deadline. Under a
    // reparenting window manager the frame is mapped; then the window inside it is found.
    xcb_window_t waitForMapped(const QString& name, QDeadlineTimer deadline);
    // Whether `window` was unmapped or destroyed before the deadline.
    bool waitForUnmapped(xcb_window_t window, QDeadlineTimer deadline);

private:
    using Event = std::unique_ptr<xcb_generic_event_t, decltype(&std::free)>;

    Event nextEvent(QDeadlineTimer deadline);
    xcb_window_t namedWindow(xcb_window_t window, const QString& name);
    QString windowName(xcb_window_t window);
    xcb_atom_t atom(const char* name);
    void fakeKey(uint8_t type, uint32_t keysym);

    xcb_connection_t* connection;
    xcb_window_t root = 0;
    xcb_key_symbols_t* keySymbols = nullptr;
    xcb_atom_t netWmName = 0;
    xcb_atom_t utf8String = 0;
    bool usable = false;
};
