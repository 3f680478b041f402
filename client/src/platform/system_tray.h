#pragma once

#include <QIcon>
#include <functional>
#include <memory>

// The program's icon in the desktop's system tray (a StatusNotifier host where the desktop has one, the
// X11 tray otherwise) with its menu.
class SystemTray {
public:
    struct Menu {
        std::function<void()> open;    // "Open Lumiquill", and a click on the icon
        std::function<void()> capture; // "Capture from clipboard"
        std::function<void()> quit;    // "Quit"
    };

    virtual ~SystemTray() = default;
    // Whether the desktop shows tray icons now: a window closed into a tray that does not exist could
    // not be found again.
    virtual bool isAvailable() const = 0;
    // Puts the icon into the tray, with `menu`; it shows up later when the tray starts after the program.
    virtual void show(Menu menu) = 0;
};

// The tray of QSystemTrayIcon. Needs a QApplication.
std::unique_ptr<SystemTray> createSystemTray(const QIcon& icon);
