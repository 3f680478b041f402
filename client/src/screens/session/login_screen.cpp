#include "screens/session/login_screen.h"

#include "identity/identity_client.h"
#include "screens/session/sign_in_view.h"
#include "ui/app_bar.h"
#include "ui/navigation.h"
#include "ui/navigation_stack.h"
#include "ui/spinner.h"
#include "ui/theme.h"

#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kMinFormWidth = 360;
constexpr int kMaxFormWidth = 400;

QWidget* makeRedirectPage(QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->addStretch();
    layout->addWidget(new ui::Spinner(page), 0, Qt::AlignHCenter);
    auto* text = new QLabel(QObject::tr("Redirecting to home page..."), page);
    text->setFont(ui::textFont(ui::tokens::TextBody));
    layout->addSpacing(ui::tokens::SpaceM);
    layout->addWidget(text, 0, Qt::AlignHCenter);
    layout->addStretch();
    return page;
}

} // namespace

LoginScreen::LoginScreen(ScreenContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , client_(&context.identity)
    , pages_(new QStackedLayout(this))
    , signInPage_(new QWidget(this))
    , redirectPage_(makeRedirectPage(this))
    , signInView_(new SignInView(client_, this)) {
    auto* bar = new ui::AppBar(QString(), signInPage_);
    bar->setBackButtonVisible(true);
    connect(bar, &ui::AppBar::backClicked, this, [this] {
        if (auto* stack = navigation::nearestStack(this))
            stack->pop();
    });

    auto* body = new QWidget;
    auto* bodyLayout = new QHBoxLayout(body);
    signInView_->setMinimumWidth(kMinFormWidth);
    signInView_->setMaximumWidth(kMaxFormWidth);
    bodyLayout->addWidget(signInView_, 0, Qt::AlignCenter);
    auto* scroll = new QScrollArea(signInPage_);
    scroll->setWidget(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);

    auto* column = new QVBoxLayout(signInPage_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    column->addWidget(scroll, 1);

    pages_->addWidget(signInPage_);
    pages_->addWidget(redirectPage_);
    if (client_)
        connect(client_, &identity::IdentityClient::changed, this, &LoginScreen::render);
    render();
}

void LoginScreen::render() {
    const bool signedIn = client_ && client_->isSignedIn();
    pages_->setCurrentWidget(signedIn ? redirectPage_ : signInPage_);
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
    stack->push(context_.shell.createMainLayout(), ui::NavigationStack::Transition::Scale);
}
