#include "screens/session/sign_in_paywall.h"

#include "identity/identity_client.h"
#include "screens/session/app_auth.h"
#include "screens/session/login_screen.h"
#include "ui/alert_dialog.h"
#include "ui/navigation.h"
#include "ui/navigation_stack.h"
#include "ui/state_view.h"

#include <QDebug>
#include <QTimer>
#include <QVBoxLayout>

namespace {

enum DialogResult { SignInChosen = 1, CancelChosen = 2 };

bool hasActiveSession(const identity::IdentityClient* client) {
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
        connect(client_, &identity::IdentityClient::changed, this, &SignInPaywall::render);
    render();
}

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
