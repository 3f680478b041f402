#include "platform/global_hotkey.h"

#include "platform/portal_global_hotkey.h"
#include "platform/xcb_global_hotkey.h"

#include <QGuiApplication>

namespace {

// Platforms without global hotkeys (offscreen, Wayland without the portal): every registration is
// refused quietly.
class UnsupportedGlobalHotkeyService : public GlobalHotkeyService {
public:
    HotkeyResult registerHotkey(const HotkeyCombination&, Callback) override {
        return HotkeyResult::Unsupported;
    }
    void unregisterHotkey(const QString&) override {}
    bool isSupported() const override { return false; }
};

} // namespace

std::unique_ptr<GlobalHotkeyService> createGlobalHotkeyService() {
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        if (xcb_connection_t* connection = x11->connection())
            return std::make_unique<XcbGlobalHotkeyService>(connection);
    }
    // Elsewhere (Wayland) the compositor owns the keyboard; its portal may bind combinations for us.
    if (QGuiApplication::platformName() != u"offscreen" &&
        PortalGlobalHotkeyService::isAvailable(QDBusConnection::sessionBus()))
        return std::make_unique<PortalGlobalHotkeyService>(QDBusConnection::sessionBus());
    return std::make_unique<UnsupportedGlobalHotkeyService>();
}
