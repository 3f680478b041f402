/*
 * Shows a sign-in button or an account menu, following the identity client's state.
 * UserNavMenuItem holds both as pages of a stacked layout and switches them on changed(); the
 * signed-in page listens to the same signal to choose whose avatar button to show. A click on that
 * button refills a popup menu, whose entries open support screens over the window or sign out
 * through the shell. The screen context is held by reference, so it must outlive these widgets.
 */
#include "screens/session/user_nav_menu_item.h"

#include "identity/identity.h"
#include "screens/session/app_auth.h"
#include "screens/session/clerk_avatar.h"
#include "screens/session/login_screen.h"
#include "screens/support/support_screens.h"
#include "ui/accessibility.h"
#include "ui/button.h"
#include "ui/icon.h"
#include "ui/navigation.h"
#include "ui/paint_helpers.h"
#include "ui/theme.h"

#include <QDebug>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace user_nav_detail {

LoggedOutNavMenu::LoggedOutNavMenu(ScreenContext& context, QWidget* parent)
    : QWidget(parent)
    , button_(new ui::Button(tr("Sign in"), ui::ButtonKind::Text, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(button_, 0, Qt::AlignCenter);
    // Each click builds a new LoginScreen in its own AppAuth, so no half-filled form returns from
    // an earlier visit.
    connect(button_, &QAbstractButton::clicked, this, [this, &context] {
        navigation::openOverWindow(this, new AppAuth(context, new LoginScreen(context)));
    });
}

// Keeps its own copy of the session, so later changes to the caller's list do not reach this
// button.
UserDropdownMenu::UserDropdownMenu(ScreenContext& context, const identity::Session& session, QWidget* parent)
    : QAbstractButton(parent)
    , context_(context)
    , session_(session)
    , avatar_(new ClerkAvatar(kAvatarSize, QString(), this)) {
    setCursor(Qt::PointingHandCursor);
    setToolTip(tr("Account"));
    setAccessibleName(tr("Account"));
    setFocusPolicy(Qt::TabFocus);
    // The size has to be fixed before the avatar is centred, since width() and height() give the
    // offset: half of SpaceS on each side of the 28 pixel avatar.
    setFixedSize(sizeHint());
    avatar_->move((width() - kAvatarSize) / 2, (height() - kAvatarSize) / 2);
    avatar_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The name falls back to the e-mail address when the first name is empty. A session without a
    // user keeps the empty name set above.
    if (session_.user)
        avatar_->setAccountName(session_.user->firstName.isEmpty() ? session_.user->primaryEmailAddress()
                                                                   : session_.user->firstName);
    connect(this, &QAbstractButton::clicked, this, &UserDropdownMenu::openMenu);
}

QSize UserDropdownMenu::sizeHint() const {
    return {kAvatarSize + ui::tokens::SpaceS, kAvatarSize + ui::tokens::SpaceS};
}

// Paints only the hover disc and the focus ring; the avatar is a child widget that draws itself.
void UserDropdownMenu::paintEvent(QPaintEvent*) {
    if (!underMouse() && !hasFocus())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(ui::color(ui::tokens::Overlay));
        p.drawEllipse(rect());
    }
    if (hasFocus())
        ui::paint::focusRing(p, rect(), height() / 2.0);
}

void UserDropdownMenu::keyPressEvent(QKeyEvent* event) {
    if (ui::isEnterKey(*event)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// The menu object is created once and reused, while its entries are rebuilt before each popup. It
// is asked to open at the button's lower left corner.
void UserDropdownMenu::openMenu() {
    if (!menu_) {
        menu_ = new QMenu(this);
        menu_->setCursor(Qt::PointingHandCursor);
    }
    fillMenu();
    menu_->popup(mapToGlobal(QPoint(0, height())));
}

void UserDropdownMenu::fillMenu() {
    menu_->clear();
    const QColor iconColour = ui::color(ui::tokens::OnSurface);
    auto add = [&](const char* icon, const QString& title, auto action) {
        QAction* entry = menu_->addAction(ui::Icon::icon(QString::fromLatin1(icon), iconColour), title);
        // Queued: the menu closes before the action replaces or restarts the screen it belongs to.
        connect(entry, &QAction::triggered, this, action, Qt::QueuedConnection);
    };
    add("bug_report", tr("Report a Bug"),
        [this] { navigation::openOverWindow(this, new ReportBugScreen(context_)); });
    add("feedback", tr("Send Feedback"),
        [this] { navigation::openOverWindow(this, new FeedbackScreen(context_)); });
    add("add_box", tr("Propose a Feature"),
        [this] { navigation::openOverWindow(this, new ProposeFeatureScreen(context_)); });
    add("logout", tr("Sign out"), [this] {
        context_.shell.signOut(this, [](const std::optional<identity::IdentityError>& error) {
            if (error)
                qWarning().noquote() << "Sign out failed:" << error->text();
        });
    });
}

LoggedInNavMenu::LoggedInNavMenu(ScreenContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , client_(&context.identity)
    , layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    // Makes the widget take the size its layout asks for, so it adapts when render() adds or
    // replaces the avatar button.
    layout_->setSizeConstraint(QLayout::SetFixedSize);
    if (client_)
        connect(client_, &identity::Identity::changed, this, &LoggedInNavMenu::render);
    render();
}

// Sessions are matched by id: a known one is overwritten in place and a new one is appended, so
// the order of first sight is kept. With A and B held, and a newer B and C coming in, the list
// becomes A, new B, C; active id C returns C, and an id that matches none returns A. The result
// points into `held` and is valid only until that list changes; it is null when the list is empty.
const identity::Session* LoggedInNavMenu::mergeAndChoose(QList<identity::Session>& held,
                                                         const QList<identity::Session>& sessions,
                                                         const QString& activeSessionId) {
    for (const identity::Session& session : sessions) {
        auto same = std::find_if(held.begin(), held.end(),
                                 [&](const identity::Session& h) { return h.id == session.id; });
        if (same != held.end())
            *same = session;
        else
            held.append(session);
    }
    for (const identity::Session& session : held)
        if (session.id == activeSessionId)
            return &session;
    return held.isEmpty() ? nullptr : &held.first();
}

void LoggedInNavMenu::render() {
    if (!client_)
        return;
    if (const identity::User* user = client_->user())
        qInfo().noquote()
            << QStringLiteral("🔷 Logged in - id: %1, email: %2").arg(user->id, user->primaryEmailAddress());
    const identity::Session* active = client_->activeSession();
    const identity::Session* chosen =
        mergeAndChoose(held_, client_->sessions(), active ? active->id : QString());
    // A changed() signal that leaves the same session chosen keeps the existing button, and with
    // it a menu that may be open.
    if (!chosen || (dropdown_ && dropdown_->session().id == chosen->id))
        return;
    // Keyed by the session: another session gets a new menu.
    delete dropdown_;
    dropdown_ = new UserDropdownMenu(context_, *chosen, this);
    layout_->addWidget(dropdown_);
}

} // namespace user_nav_detail

UserNavMenuItem::UserNavMenuItem(ScreenContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , client_(&context.identity)
    , layout_(new QStackedLayout(this))
    , loggedOut_(new user_nav_detail::LoggedOutNavMenu(context, this)) {
    layout_->addWidget(loggedOut_);
    if (client_)
        connect(client_, &identity::Identity::changed, this, &UserNavMenuItem::render);
    render();
}

bool UserNavMenuItem::showsLoggedIn() const {
    return loggedIn_ && layout_->currentWidget() == loggedIn_;
}

// The signed-in page is built at the first sign-in and kept while signed out, so its remembered
// sessions last as long as this widget. The cast gives both branches of the conditional a common
// type.
void UserNavMenuItem::render() {
    const bool signedIn = client_ && client_->isSignedIn();
    if (signedIn && !loggedIn_) {
        loggedIn_ = new user_nav_detail::LoggedInNavMenu(context_, this);
        layout_->addWidget(loggedIn_);
    }
    layout_->setCurrentWidget(signedIn ? static_cast<QWidget*>(loggedIn_) : loggedOut_);
}
