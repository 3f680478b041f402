#include "platform/xdg_autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// An argument of an Exec key: quoted when it holds a reserved character, with ", `, $ and \ escaped
// inside the quotes; % is doubled, as a lone one would start a field code.
QString execArgument(const QString& argument) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9/._+=:,@-]+$"));
    QString quoted = argument;
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    if (plain.match(argument).hasMatch())
        return quoted;
    for (const QChar special : {QLatin1Char('\\'), QLatin1Char('"'), QLatin1Char('`'), QLatin1Char('$')})
        quoted.replace(special, QStringLiteral("\\") + special);
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

QString desktopExecLine(const QString& program, const QStringList& arguments) {
    QStringList parts{execArgument(program)};
    for (const QString& argument : arguments)
        parts << execArgument(argument);
    // A string value escapes its backslashes once more, and its line breaks and tabs, which would
    // otherwise end the line or be taken as blanks.
    return parts.join(QLatin1Char(' '))
        .replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('\n'), QStringLiteral("\\n"))
        .replace(QLatin1Char('\t'), QStringLiteral("\\t"))
        .replace(QLatin1Char('\r'), QStringLiteral("\\r"));
}

XdgAutostart::XdgAutostart(QString entryPath, QString program)
    : entryPath_(std::move(entryPath))
    , program_(std::move(program)) {}

QString XdgAutostart::defaultEntryPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/lumiquill.desktop");
}

QString XdgAutostart::entryText() const {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Lumiquill\n"
                          "Comment=Keeps Lumiquill ready in the tray for quick captures\n"
                          "Exec=%1\n"
                          "Icon=lumiquill\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(desktopExecLine(program_, {QStringLiteral("--tray")}));
}

bool XdgAutostart::isEnabled() const {
    return QFileInfo::exists(entryPath_);
}

bool XdgAutostart::setEnabled(bool enabled) {
    if (!enabled)
        return !QFileInfo::exists(entryPath_) || QFile::remove(entryPath_);
    if (!QDir().mkpath(QFileInfo(entryPath_).absolutePath()))
        return false;
    QSaveFile file(entryPath_);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(entryText().toUtf8());
    return file.commit();
}
