#pragma once

#include <QString>
#include <Qt>
#include <QtGlobal>
#include <functional>
#include <memory>

// A system-wide key combination: the main key, the modifiers that must be held with it, and the
// identifier the caller later unregisters it by.
struct HotkeyCombination {
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers;
    QString id;
};

enum class HotkeyResult {
    Ok,
    Conflict,    // another program already owns the combination
    Unsupported, // the platform offers no global hotkeys (offscreen, Wayland)
    InvalidKey,  // the key has no key code on this keyboard, or no id was given
};

// Registers key combinations that fire whichever application has the keyboard focus.
class GlobalHotkeyService {
public:
    // Gets the press's user time: the platform's time stamp of the key press (X server time under X11),
    // 0 when the platform has none. A window opened for the press passes it on (WindowController::show),
    // so a window manager that prevents focus stealing lets that window take the focus.
    using Callback = std::function<void(quint32 userTime)>;

    virtual ~GlobalHotkeyService() = default;

    // From a successful registration on, each press of the combination runs `callback` once, later on
    // the event loop (never from inside this call). Registering an id again replaces its combination.
    virtual HotkeyResult registerHotkey(const HotkeyCombination& hotkey, Callback callback) = 0;
    // Unknown ids are ignored.
    virtual void unregisterHotkey(const QString& id) = 0;
    virtual bool isSupported() const = 0;
};

// The service for the platform the application runs on: X11 grabs under xcb, the desktop portal's
// global shortcuts where the session bus offers them, otherwise a service that reports itself
// unsupported. Needs a QGuiApplication.
std::unique_ptr<GlobalHotkeyService> createGlobalHotkeyService();
