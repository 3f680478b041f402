/*
 * Wraps Qt's tray icon and its context menu behind the SystemTray interface, turning menu choices
 * and clicks on the icon into the callbacks passed to show().
 */
#include "platform/system_tray.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace {

class QtSystemTray final : public SystemTray {
public:
    explicit QtSystemTray(const QIcon& icon)
        : icon_(icon) {
        icon_.setToolTip(QStringLiteral("Lumiquill"));
        icon_.setContextMenu(&menu_);
    }

    bool isAvailable() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }

    void show(Menu menu) override {
        menu_.clear();
        QObject::connect(menu_.addAction(QObject::tr("Open Lumiquill")), &QAction::triggered, &menu_,
                         menu.open);
        QObject::connect(menu_.addAction(QObject::tr("Capture from clipboard")), &QAction::triggered, &menu_,
                         menu.capture);
        menu_.addSeparator();
        QObject::connect(menu_.addAction(QObject::tr("Quit")), &QAction::triggered, &menu_, menu.quit);
        QObject::connect(&icon_, &QSystemTrayIcon::activated, &menu_,
                         [open = menu.open](QSystemTrayIcon::ActivationReason reason) {
                             // Other reasons do nothing here: a right click (Context) brings up
                             // the menu set in the constructor, and a middle click is ignored.
                             if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                                 open();
                         });
        icon_.show();
    }

private:
    // Declared before icon_, so it is destroyed after it: setContextMenu() takes no ownership, and
    // the icon keeps a plain pointer to this menu.
    QMenu menu_;
    QSystemTrayIcon icon_;
};

} // namespace

std::unique_ptr<SystemTray> createSystemTray(const QIcon& icon) {
    return std::make_unique<QtSystemTray>(icon);
}
