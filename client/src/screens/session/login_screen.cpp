/*
 * Shows the sign-in form under an app bar and leaves the screen once the client reports a session.
 * render() runs at construction and on each change of the client; when signed in it covers the
 * form with the redirect text and starts a timer, and redirect() then swaps the navigation stack's
 * contents for a new main layout.
 */
#include "screens/session/login_screen.h"

#include "identity/identity.h"
#include "screens/session/sign_in_view.h"
#include "ui/app_bar.h"
#include "ui/navigation.h"
#include "ui/navigation_stack.h"
#include "ui/state_view.h"
#include "ui/theme.h"

#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kMinFormWidth = 360;
constexpr int kMaxFormWidth = 400;

} // namespace

LoginScreen::LoginScreen(ScreenContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , client_(&context.identity)
    , view_(new ui::StateView(this))
    , signInPage_(new QWidget)
    , signInView_(new SignInView(client_, this)) {
    auto* bar = new ui::AppBar(QString(), signInPage_);
    bar->setBackButtonVisible(true);
    connect(bar, &ui::AppBar::backClicked, this, [this] { navigation::closeScreen(this); });

    auto* body = new QWidget;
    auto* bodyLayout = new QHBoxLayout(body);
    signInView_->setMinimumWidth(kMinFormWidth);
    signInView_->setMaximumWidth(kMaxFormWidth);
    bodyLayout->addWidget(signInView_, 0, Qt::AlignCenter);
    auto* scroll = new QScrollArea(signInPage_);
    scroll->setWidget(body);
    // Lets the body grow with the viewport so the form stays centred, while a window too small for
    // it scrolls.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);

    auto* column = new QVBoxLayout(signInPage_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    column->addWidget(scroll, 1);

    view_->setContent(signInPage_);
    view_->setLoadingText(tr("Redirecting to home page..."));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(view_);
    if (client_)
        connect(client_, &identity::Identity::changed, this, &LoginScreen::render);
    render();
}

void LoginScreen::render() {
    const bool signedIn = client_ && client_->isSignedIn();
    if (signedIn)
        view_->showLoading();
    else
        view_->showContent();
    // The client may signal changes several times before the delay is over; the flag keeps that to
    // one timer, so one main layout is pushed.
    if (signedIn && !redirectScheduled_) {
        redirectScheduled_ = true;
        // With `this` as context the step is dropped when the screen is gone first.
        QTimer::singleShot(kRedirectDelayMs, this, &LoginScreen::redirect);
    }
}

void LoginScreen::redirect() {
    ui::NavigationStack* stack = navigation::nearestStack(this);
    if (!stack)
        return;
    stack->popToFirst(); // removes this screen (deleted later)
    // context_ is still readable after the pop only because the screen's deletion is deferred;
    // with an immediate delete this line would use a destroyed object.
    stack->push(context_.shell.createMainLayout(), ui::NavigationStack::Transition::Scale);
}
