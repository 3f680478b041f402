#include "core/keybind_settings.h"

#include "core/app_events.h"

#include <QDebug>
#include <QSettings>

namespace {

// The preference store of the program's user. QSettings' default location (the organisation and
// application names) is set in main(); tests redirect it with QSettings::setPath.
QSettings preferences() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Lumiquill"),
                     QStringLiteral("Lumiquill"));
}

} // namespace

QString getKeybind() {
    const QSettings settings = preferences();
    return settings
        .value(QLatin1String(kQuickCaptureKeybindKey), QString::fromLatin1(kDefaultQuickCaptureKeybind))
        .toString();
}

bool storeKeybind(const QString& text) {
    QSettings settings = preferences();
    settings.setValue(QLatin1String(kQuickCaptureKeybindKey), text);
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        qWarning().noquote() << "Could not store the capture key combination in" << settings.fileName();
        return false;
    }
    return true;
}

bool saveKeybind(const QString& text) {
    if (!storeKeybind(text)) {
        return false;
    }
    captureKeybindUpdateController().add(text);
    return true;
}
