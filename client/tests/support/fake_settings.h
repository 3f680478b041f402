#pragma once

#include "screens/screen_context.h"

#include <QStringList>

// The screens' settings as plain values: a preference store that keeps the combination in memory (and,
// with `failing`, refuses every save, as an unwritable store would), the packaged support address and the
// user's time zone.
class FakeSettings final : public Preferences, public PackagedSettings, public UserTimeZone {
public:
    QString keybind = QStringLiteral("Alt + Shift + 1");
    bool failing = false;
    QStringList saves; // every save asked for, stored or not
    QString support = QStringLiteral("support@lumiquill.test");
    std::optional<QString> zone = QStringLiteral("Europe/Berlin");

    QString captureKeybind() const override { return keybind; }
    bool saveCaptureKeybind(const QString& text) override {
        saves << text;
        if (failing) {
            return false;
        }
        keybind = text;
        return true;
    }
    QString supportEmail() const override { return support; }
    std::optional<QString> id() const override { return zone; }
};
