#include "platform/xcb_global_hotkey.h"

#include "platform/xcb_key_mapping.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>
#include <cstdlib>
#include <cstring>

namespace {

xcb_window_t firstRootWindow(xcb_connection_t* connection) {
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// The first event code of the XKEYBOARD extension, or 0. Qt listens to XKB, and the server then sends
// keyboard mapping changes to this connection as XKB events instead of core MappingNotify.
uint8_t queryXkbFirstEvent(xcb_connection_t* connection) {
    static const char name[] = "XKEYBOARD";
    xcb_query_extension_reply_t* reply = xcb_query_extension_reply(
        connection, xcb_query_extension(connection, uint16_t(std::strlen(name)), name), nullptr);
    uint8_t firstEvent = 0;
    if (reply && reply->present)
        firstEvent = reply->first_event;
    std::free(reply);
    return firstEvent;
}

// XKB event subtypes that mean the key codes or modifiers of keysyms may have changed.
constexpr uint8_t kXkbNewKeyboardNotify = 0;
constexpr uint8_t kXkbMapNotify = 1;

} // namespace

XcbGlobalHotkeyService::XcbGlobalHotkeyService(xcb_connection_t* connection_, QObject* parent)
    : QObject(parent)
    , connection(connection_)
    , root(firstRootWindow(connection_))
    , xkbFirstEvent(queryXkbFirstEvent(connection_))
    , grabber(connection_, root) {
    QCoreApplication::instance()->installNativeEventFilter(this);
}

XcbGlobalHotkeyService::~XcbGlobalHotkeyService() {
    QCoreApplication::instance()->removeNativeEventFilter(this);
    for (const Registration& registration : std::as_const(registrations))
        grabber.ungrab(registration.grabs);
}

HotkeyResult XcbGlobalHotkeyService::registerHotkey(const HotkeyCombination& hotkey, Callback callback) {
    unregisterHotkey(hotkey.id);
    Registration registration{hotkey.id,
                              XcbKeyMapping::keysymForQtKey(hotkey.key),
                              XcbKeyMapping::modifierMaskForQt(hotkey.modifiers),
                              std::move(callback),
                              {},
                              {}};
    if (hotkey.id.isEmpty() || registration.keysym == 0)
        return HotkeyResult::InvalidKey;
    const HotkeyResult result = grab(registration);
    if (result == HotkeyResult::Ok)
        registrations.append(std::move(registration));
    return result;
}

void XcbGlobalHotkeyService::unregisterHotkey(const QString& id) {
    for (qsizetype i = 0; i < registrations.size(); ++i) {
        if (registrations[i].id == id) {
            grabber.ungrab(registrations[i].grabs);
            registrations.removeAt(i);
            return;
        }
    }
}

HotkeyResult XcbGlobalHotkeyService::grab(Registration& registration) {
    registration.keycodes = grabber.keycodesFor(registration.keysym);
    registration.grabs.clear();
    if (registration.keycodes.isEmpty())
        return HotkeyResult::InvalidKey;
    // The server does not refuse a client a second grab of its own combination; it replaces it, and
    // ungrabbing one registration would silently end the other.
    if (overlapsOtherRegistration(registration))
        return HotkeyResult::Conflict;
    const XcbKeyGrabber::LockMasks locks = grabber.lockMasks();
    const QList<uint16_t> masks = XcbKeyMapping::lockVariantMasks(registration.modifiers, locks.capsLock,
                                                                  locks.numLock, locks.scrollLock);
    std::optional<QList<XcbKeyGrab>> grabs = grabber.grabAll(registration.keycodes, masks);
    if (!grabs)
        return HotkeyResult::Conflict;
    registration.grabs = *grabs;
    return HotkeyResult::Ok;
}

bool XcbGlobalHotkeyService::overlapsOtherRegistration(const Registration& candidate) const {
    for (const Registration& other : registrations) {
        if (other.id == candidate.id || other.modifiers != candidate.modifiers)
            continue;
        for (uint8_t keycode : candidate.keycodes) {
            if (other.keycodes.contains(keycode))
                return true;
        }
    }
    return false;
}

XcbGlobalHotkeyService::Registration* XcbGlobalHotkeyService::findGrabbing(uint8_t keycode, uint16_t state) {
    const uint16_t modifiers = state & XcbKeyMapping::kHotkeyModifiers;
    for (Registration& registration : registrations) {
        if (!registration.grabs.isEmpty() && registration.modifiers == modifiers &&
            registration.keycodes.contains(keycode))
            return &registration;
    }
    return nullptr;
}

bool XcbGlobalHotkeyService::isGrabbedKeycode(uint8_t keycode) const {
    for (const Registration& registration : registrations) {
        if (registration.keycodes.contains(keycode))
            return true;
    }
    return false;
}

bool XcbGlobalHotkeyService::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t responseType = event->response_type & 0x7f;
    if (responseType == XCB_KEY_PRESS || responseType == XCB_KEY_RELEASE) {
        const auto* key = static_cast<const xcb_key_press_event_t*>(message);
        // Grabbed keys are reported to the root window; key events of our own windows are Qt's.
        if (key->event != root)
            return false;
        if (responseType == XCB_KEY_PRESS) {
            if (!findGrabbing(key->detail, key->state))
                return false;
            handleKeyPress(key->detail, key->state, key->time);
        } else {
            // The modifiers may be let go before the key, so a release is matched on the key alone.
            if (!isGrabbedKeycode(key->detail))
                return false;
            handleKeyRelease(key->detail, key->time);
        }
        return true;
    }
    if (isMappingChange(responseType, static_cast<const uint8_t*>(message)))
        scheduleRegrab();
    return false; // Qt needs the mapping events as well
}

void XcbGlobalHotkeyService::handleKeyPress(uint8_t keycode, uint16_t state, uint32_t time) {
    if (!repeatFilter.press(keycode, time))
        return;
    if (Registration* registration = findGrabbing(keycode, state))
        fire(registration->id, time);
}

void XcbGlobalHotkeyService::handleKeyRelease(uint8_t keycode, uint32_t time) {
    repeatFilter.release(keycode, time);
}

void XcbGlobalHotkeyService::fire(const QString& id, uint32_t time) {
    // Queued, so that the callback never runs inside Qt's event dispatch of the X event, and not at all
    // when the hotkey is unregistered before its turn comes.
    QMetaObject::invokeMethod(
        this,
        [this, id, time] {
            for (const Registration& registration : std::as_const(registrations)) {
                if (registration.id == id) {
                    Callback callback = registration.callback; // may unregister itself
                    if (callback)
                        callback(time);
                    return;
                }
            }
        },
        Qt::QueuedConnection);
}

bool XcbGlobalHotkeyService::isMappingChange(uint8_t responseType, const uint8_t* event) const {
    if (responseType == XCB_MAPPING_NOTIFY)
        return true;
    if (xkbFirstEvent != 0 && responseType == xkbFirstEvent) {
        const uint8_t xkbType = event[1];
        return xkbType == kXkbNewKeyboardNotify || xkbType == kXkbMapNotify;
    }
    return false;
}

void XcbGlobalHotkeyService::scheduleRegrab() {
    // A layout change arrives as a burst of notifications; grab once after the burst.
    if (registrations.isEmpty() || regrabPending)
        return;
    regrabPending = true;
    QMetaObject::invokeMethod(
        this, [this] { regrabAll(); }, Qt::QueuedConnection);
}

void XcbGlobalHotkeyService::regrabAll() {
    regrabPending = false;
    for (const Registration& registration : std::as_const(registrations))
        grabber.ungrab(registration.grabs);
    for (Registration& registration : registrations)
        registration.grabs.clear();
    grabber.refreshMapping();
    repeatFilter.reset();
    for (Registration& registration : registrations) {
        if (grab(registration) != HotkeyResult::Ok)
            qWarning().noquote() << "Global hotkey" << registration.id
                                 << "could not be grabbed again after a keyboard mapping change";
    }
}
