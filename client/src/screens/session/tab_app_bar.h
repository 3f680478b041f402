#pragma once

#include "screens/screen_context.h"
#include "ui/app_bar.h"

class UserNavMenuItem;

// The app bar of the four tab screens: the logo, "Lumiquill" and, at the right end, the user menu.
class TabAppBar : public ui::AppBar {
    Q_OBJECT
public:
    explicit TabAppBar(ScreenContext& context, QWidget* parent = nullptr);

    UserNavMenuItem* userMenu() const { return userMenu_; }

private:
    UserNavMenuItem* userMenu_;
};
