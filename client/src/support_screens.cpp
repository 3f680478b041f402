/*
 * Builds the frame shared by the support screens: an app bar with a back button above a paywall
 * area, all inside an AppAuth scope that fills the screen. The subclasses add only their titles.
 */
#include "support_screens.h"

#include "app_auth.h"
#include "app_bar.h"
#include "navigation.h"
#include "navigation_stack.h"
#include "sign_in_paywall.h"

#include <QVBoxLayout>

SupportScreen::SupportScreen(const QString& title, QWidget* parent)
    : QWidget(parent)
    , title_(title) {
    auto* content = new QWidget;
    auto* scope = new AppAuth(content, this);
    auto* bar = new ui::AppBar(title, content);
    bar->setBackButtonVisible(true);
    connect(bar, &ui::AppBar::backClicked, this, [this] {
        // The stack is looked up at the click, since the screen need not be in one while it is
        // being constructed. Without a stack the click does nothing.
        if (auto* stack = navigation::nearestStack(this))
            stack->pop();
    });
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    // Stretch 1 gives this area the height the bar leaves over.
    column->addWidget(new SignInPaywall([] { return new QWidget; }, content), 1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scope);
}

ReportBugScreen::ReportBugScreen(QWidget* parent)
    : SupportScreen(tr("Report a Bug"), parent) {}

FeedbackScreen::FeedbackScreen(QWidget* parent)
    : SupportScreen(tr("Send Feedback"), parent) {}

ProposeFeatureScreen::ProposeFeatureScreen(QWidget* parent)
    : SupportScreen(tr("Propose a Feature"), parent) {}
