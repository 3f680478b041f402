/*
 * Builds the tab screens' app bar with the user menu as its action; the logo keeps its proportions
 * within 30 by 30 pixels and is skipped if it cannot be loaded.
 */
#include "screens/session/tab_app_bar.h"

#include "screens/session/user_nav_menu_item.h"

#include <QPixmap>

namespace {
constexpr int kLogoSize = 30;
}

TabAppBar::TabAppBar(ScreenContext& context, QWidget* parent)
    : ui::AppBar(QStringLiteral("Lumiquill"), parent)
    , userMenu_(new UserNavMenuItem(context, this)) {
    const QPixmap logo(QStringLiteral(":/images/lumiquill_logo_bw.png"));
    if (!logo.isNull())
        setLogo(logo.scaled(kLogoSize, kLogoSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    addActionWidget(userMenu_);
}
