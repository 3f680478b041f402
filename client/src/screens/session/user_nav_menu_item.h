#pragma once

#include "identity/client_state.h"
#include "identity/identity.h"
#include "screens/screen_context.h"

#include <QAbstractButton>
#include <QMenu>
#include <QPointer>
#include <QWidget>

class QStackedLayout;
class QVBoxLayout;
class ClerkAvatar;

namespace user_nav_detail {

// The "Sign in" button shown to a signed-out user: opens the sign-in screen over the window.
class LoggedOutNavMenu : public QWidget {
    Q_OBJECT
public:
    explicit LoggedOutNavMenu(ScreenContext& context, QWidget* parent = nullptr);
    QAbstractButton* button() const { return button_; }

private:
    QAbstractButton* button_;
};

// The avatar button of one session; its menu (built each time it opens) leads to the support screens
// and to sign-out.
class UserDropdownMenu : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kAvatarSize = 28;

    UserDropdownMenu(ScreenContext& context, const identity::Session& session, QWidget* parent = nullptr);

    const identity::Session& session() const { return session_; }
    QMenu* menu() const { return menu_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void openMenu();
    void fillMenu();

    ScreenContext& context_;
    identity::Session session_;
    ClerkAvatar* avatar_;
    QPointer<QMenu> menu_;
};

// The signed-in user's menu. It remembers every session it has seen (entries are replaced, never removed)
// and shows the menu of the active one, or of the first remembered session when the active one is not
// among them. A new session builds a new menu.
class LoggedInNavMenu : public QWidget {
    Q_OBJECT
public:
    explicit LoggedInNavMenu(ScreenContext& context, QWidget* parent = nullptr);

    const QList<identity::Session>& heldSessions() const { return held_; }
    UserDropdownMenu* dropdown() const { return dropdown_; }

    // Merges `sessions` into the held list and picks the session to show a menu for; exposed for tests.
    static const identity::Session* mergeAndChoose(QList<identity::Session>& held,
                                                   const QList<identity::Session>& sessions,
                                                   const QString& activeSessionId);

private:
    void render();

    ScreenContext& context_;
    QPointer<identity::Identity> client_;
    QList<identity::Session> held_;
    QVBoxLayout* layout_;
    UserDropdownMenu* dropdown_ = nullptr;
};

} // namespace user_nav_detail

// The user menu at the right end of each tab app bar: "Sign in" for a signed-out user, the avatar menu
// for a signed-in one; it follows the identity client's changes.
class UserNavMenuItem : public QWidget {
    Q_OBJECT
public:
    explicit UserNavMenuItem(ScreenContext& context, QWidget* parent = nullptr);

    user_nav_detail::LoggedOutNavMenu* loggedOutMenu() const { return loggedOut_; }
    // Null until a user is first seen signed in.
    user_nav_detail::LoggedInNavMenu* loggedInMenu() const { return loggedIn_; }
    bool showsLoggedIn() const;

private:
    void render();

    ScreenContext& context_;
    QPointer<identity::Identity> client_;
    QStackedLayout* layout_;
    user_nav_detail::LoggedOutNavMenu* loggedOut_;
    user_nav_detail::LoggedInNavMenu* loggedIn_ = nullptr;
};
