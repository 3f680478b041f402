/*
 * Keeps a screen's content behind a sign-in check: a spinner stands in while the identity client
 * has no active session, and the content is built by the first render() that finds one. render()
 * runs from the constructor and again on each changed() signal, so the view follows later sign-ins
 * and sign-outs. Separately, the first show event schedules one session check, which may open the
 * dialog whose outcome rebuilds the window's navigation stack.
 */
#include "screens/session/sign_in_paywall.h"

#include "identity/identity.h"
#include "screens/session/app_auth.h"
#include "screens/session/login_screen.h"
#include "ui/alert_dialog.h"
#include "ui/app_bar.h"
#include "ui/navigation.h"
#include "ui/navigation_stack.h"
#include "ui/state_view.h"

#include <QDebug>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Dismissing a QDialog with Escape reports Rejected, which is 0, so it matches neither value and
// takes the Cancel branch below.
enum DialogResult { SignInChosen = 1, CancelChosen = 2 };

bool hasActiveSession(const identity::Identity* client) {
    return client && client->activeSession() != nullptr;
}

} // namespace

SignInPaywall::SignInPaywall(ScreenContext& context, ContentFactory content, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , client_(&context.identity)
    , factory_(std::move(content))
    , view_(new ui::StateView(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    if (client_)
        connect(client_, &identity::Identity::changed, this, &SignInPaywall::render);
    render();
}

// The back button's handler uses `screen` as its context object, so the connection ends with the
// screen. Bar and paywall share a column on the page inside the AppAuth, and only that scope is
// laid out in `screen` itself.
GuardedScreen frameGuardedScreen(QWidget& screen, ScreenContext& context, const QString& title,
                                 SignInPaywall::ContentFactory content,
                                 const std::function<void(ui::AppBar&)>& addActions) {
    auto* page = new QWidget;
    auto* scope = new AppAuth(context, page, &screen);
    auto* bar = new ui::AppBar(title, page);
    bar->setBackButtonVisible(true);
    QObject::connect(bar, &ui::AppBar::backClicked, &screen, [&screen] { navigation::closeScreen(&screen); });
    if (addActions)
        addActions(*bar);
    auto* paywall = new SignInPaywall(context, std::move(content), page);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    column->addWidget(paywall, 1);
    auto* outer = new QVBoxLayout(&screen);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scope);
    return {bar, paywall};
}

// Content that was built survives a sign-out: the spinner replaces it, and the same widget returns
// with the next session because the factory is skipped once content_ is set.
void SignInPaywall::render() {
    if (!hasActiveSession(client_)) {
        view_->showLoading();
        return;
    }
    if (!content_ && factory_) {
        content_ = factory_();
        view_->setContent(content_);
    }
    if (content_)
        view_->showContent();
}

void SignInPaywall::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (checked_)
        return;
    checked_ = true;
    // Let the first frame be drawn before the dialog covers it.
    QTimer::singleShot(0, this, &SignInPaywall::checkSession);
}

// Asks for the session again instead of relying on the show event, as one may arrive before the
// timer fires.
void SignInPaywall::checkSession() {
    if (!hasActiveSession(client_))
        dialog_ = showNotLoggedInDialog(context_, this);
}

ui::AlertDialog* showNotLoggedInDialog(ScreenContext& context, QWidget* from) {
    auto* dialog = new ui::AlertDialog(QObject::tr("Not Logged In"),
                                       QObject::tr("Please sign in to access here!"), from);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->addAction(QObject::tr("Sign In"), SignInChosen);
    dialog->addAction(QObject::tr("Cancel"), CancelChosen);
    // The stack is looked up now: both choices delete the screen the dialog belongs to.
    QPointer<ui::NavigationStack> stack = navigation::topLevelStack(from);
    QObject::connect(dialog, &QDialog::finished, dialog, [stack, &context](int result) {
        // Closing the dialog any other way counts as "Cancel": the guarded screen cannot stay.
        if (!stack)
            return;
        // Popping first puts the new screen directly above the first one: first, settings, guarded
        // becomes first, sign-in.
        stack->popToFirst();
        if (result == SignInChosen)
            stack->push(new AppAuth(context, new LoginScreen(context)),
                        ui::NavigationStack::Transition::Scale);
        else
            stack->push(context.shell.createMainLayout(), ui::NavigationStack::Transition::Scale);
    });
    dialog->open();
    return dialog;
}
