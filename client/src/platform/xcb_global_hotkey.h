#pragma once

#include "platform/global_hotkey.h"
#include "platform/key_repeat_filter.h"
#include "platform/xcb_key_grabber.h"

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QObject>

// Global hotkeys on X11: passive key grabs on the root window of Qt's own X connection, and a native
// event filter that turns the grabbed presses into callbacks.
class XcbGlobalHotkeyService : public QObject, public GlobalHotkeyService, public QAbstractNativeEventFilter {
public:
    // `connection` is Qt's (QNativeInterface::QX11Application); it must outlive this service.
    explicit XcbGlobalHotkeyService(xcb_connection_t* connection, QObject* parent = nullptr);
    ~XcbGlobalHotkeyService() override;

    HotkeyResult registerHotkey(const HotkeyCombination& hotkey, Callback callback) override;
    void unregisterHotkey(const QString& id) override;
    bool isSupported() const override { return true; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Registration {
        QString id;
        uint32_t keysym = 0;
        uint16_t modifiers = 0;
        Callback callback;
        QList<uint8_t> keycodes;
        QList<XcbKeyGrab> grabs;
    };

    HotkeyResult grab(Registration& registration);
    bool overlapsOtherRegistration(const Registration& candidate) const;
    Registration* findGrabbing(uint8_t keycode, uint16_t state);
    bool isGrabbedKeycode(uint8_t keycode) const;
    void handleKeyPress(uint8_t keycode, uint16_t state, uint32_t time);
    void handleKeyRelease(uint8_t keycode, uint32_t time);
    bool isMappingChange(uint8_t responseType, const uint8_t* event) const;
    void scheduleRegrab();
    void regrabAll();
    void fire(const QString& id, uint32_t time);

    xcb_connection_t* connection;
    xcb_window_t root;
    uint8_t xkbFirstEvent = 0; // 0 when the server has no XKB
    XcbKeyGrabber grabber;
    KeyRepeatFilter repeatFilter;
    QList<Registration> registrations;
    bool regrabPending = false;
};
