#pragma once

#include "screens/screen_context.h"

// The screens' settings on this machine: the capture key combination in the user's preference store
// (QSettings), the support address of the packaged environment file, and the system's time zone.
class DesktopSettings final : public Preferences, public PackagedSettings, public UserTimeZone {
public:
    QString captureKeybind() const override;
    bool saveCaptureKeybind(const QString& text) override;
    QString supportEmail() const override;
    std::optional<QString> id() const override;
};
