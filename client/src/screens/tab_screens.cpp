/*
 * Stacks the app bar over the body in one content widget, which goes to an AppAuth scope; the
 * screen's own layout holds just that scope.
 */
#include "screens/tab_screens.h"

#include "screens/session/app_auth.h"
#include "screens/session/tab_app_bar.h"

#include <QVBoxLayout>

TabScreen::TabScreen(ScreenContext& context, const QString& screenKey, QWidget* parent)
    : QWidget(parent)
    , screenKey_(screenKey)
    , appBar_(nullptr)
    , body_(new QWidget) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* scope = new AppAuth(context, content, this);
    appBar_ = new TabAppBar(context, content);
    column->addWidget(appBar_);
    // Stretch 1 gives the body the height the bar leaves.
    column->addWidget(body_, 1);
    body_->setParent(content);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scope);
}
