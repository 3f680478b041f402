/*
 * Forwards the screens' settings interfaces to free functions and the loaded environment, keeping
 * no state of its own.
 */
#include "app/desktop_settings.h"

#include "core/environment.h"
#include "core/keybind_settings.h"
#include "service/rest_client.h"

QString DesktopSettings::captureKeybind() const {
    return getKeybind();
}

bool DesktopSettings::saveCaptureKeybind(const QString& text) {
    return storeKeybind(text);
}

QString DesktopSettings::supportEmail() const {
    // An unset address becomes an empty text.
    return ENV.supportEmail().value_or(QString());
}

std::optional<QString> DesktopSettings::id() const {
    return userTimeZoneId();
}
