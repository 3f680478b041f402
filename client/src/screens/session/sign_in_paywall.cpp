#include "screens/session/sign_in_paywall.h"

#include "identity/identity_client.h"
#include "screens/session/app_auth.h"
#include "screens/session/login_screen.h"
#include "ui/alert_dialog.h"
#include "ui/navigation.h"
#include "ui/navigation_stack.h"
#include "ui/spinner.h"

#include <QDebug>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

enum DialogResult { SignInChosen = 1, CancelChosen = 2 };

bool hasActiveSession(const identity::IdentityClient* client) {
    return client && client->activeSession() != nullptr;
}

QWidget* makeWaiting(QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new ui::Spinner(page), 0, Qt::AlignCenter);
    return page;
}

} // namespace

SignInPaywall::SignInPaywall(ScreenContext& context, ContentFactory content, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , client_(&context.identity)
    , factory_(std::move(content))
    , layout_(new QStackedLayout(this))
    , waiting_(makeWaiting(this)) {
    layout_->addWidget(waiting_);
    if (client_)
        connect(client_, &identity::IdentityClient::changed, this, &SignInPaywall::render);
    render();
}

void SignInPaywall::render() {
    if (!hasActiveSession(client_)) {
        layout_->setCurrentWidget(waiting_);
        return;
    }
    if (!content_ && factory_) {
        content_ = factory_();
        layout_->addWidget(content_);
    }
    if (content_)
        layout_->setCurrentWidget(content_);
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
