#include "screens/support/support_screens.h"

#include "screens/session/app_auth.h"
#include "screens/session/sign_in_paywall.h"
#include "ui/app_bar.h"
#include "ui/navigation.h"
#include "ui/navigation_stack.h"

#include <QVBoxLayout>

SupportScreen::SupportScreen(ScreenContext& context, const QString& title, QWidget* parent)
    : QWidget(parent)
    , title_(title) {
    auto* content = new QWidget;
    auto* scope = new AppAuth(context, content, this);
    auto* bar = new ui::AppBar(title, content);
    bar->setBackButtonVisible(true);
    connect(bar, &ui::AppBar::backClicked, this, [this] {
        if (auto* stack = navigation::nearestStack(this))
            stack->pop();
    });
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    column->addWidget(new SignInPaywall(
                          context, [] { return new QWidget; }, content),
                      1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scope);
}

ReportBugScreen::ReportBugScreen(ScreenContext& context, QWidget* parent)
    : SupportScreen(context, tr("Report a Bug"), parent) {}

FeedbackScreen::FeedbackScreen(ScreenContext& context, QWidget* parent)
    : SupportScreen(context, tr("Send Feedback"), parent) {}

ProposeFeatureScreen::ProposeFeatureScreen(ScreenContext& context, QWidget* parent)
    : SupportScreen(context, tr("Propose a Feature"), parent) {}
