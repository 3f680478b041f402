#pragma once

#include "core/login_startup.h"

#include <QString>

// Starting at login through an XDG autostart entry: a desktop entry in ~/.config/autostart that runs the
// program in the tray. The entry is the switch: present means on.
class XdgAutostart final : public LoginStartup {
public:
    // `entryPath` is the desktop entry's file; `program` the absolute path of the program it starts.
    XdgAutostart(QString entryPath, QString program);

    bool isEnabled() const override;
    // Writes the entry atomically (a reader never sees half of it), or removes it.
    bool setEnabled(bool enabled) override;

    // ~/.config/autostart/lumiquill.desktop, under $XDG_CONFIG_HOME when that is set.
    static QString defaultEntryPath();
    // The entry's text.
    QString entryText() const;

private:
    QString entryPath_;
    QString program_;
};

// The Exec value that runs `program` with `arguments`: each quoted where the desktop entry format asks
// for it, so a path with spaces, quotes or percent signs runs as it is.
QString desktopExecLine(const QString& program, const QStringList& arguments);
