#pragma once

#include "screens/settings/settings_page.h"
#include "screens/tab_screens.h"

#include <QPointer>

// The Settings tab: the tab app bar over the signed-in settings page, or over the reduced page with the
// legal texts when nobody is signed in; the choice is made again whenever the identity state changes, so
// signing in or out switches the page in place. While the signed-in user stays the same the page (and
// what it has loaded) stays.
class SettingsScreen : public TabScreen {
    Q_OBJECT
public:
    explicit SettingsScreen(ScreenContext& context, QWidget* parent = nullptr);

    SettingsPage* settingsPage() const { return signedIn_; }
    OfflineSettingsPage* offlinePage() const { return offline_; }

private:
    void render();

    ScreenContext& context_;
    QString userId_;
    QPointer<SettingsPage> signedIn_;
    QPointer<OfflineSettingsPage> offline_;
};
