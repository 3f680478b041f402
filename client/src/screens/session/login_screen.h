#pragma once

#include "identity/identity.h"
#include "screens/screen_context.h"

#include <QPointer>
#include <QWidget>

namespace ui {
class StateView;
}

class SignInView;

// The sign-in screen, always opened over the window inside an AppAuth. Signed out: an app bar with a
// back arrow and the sign-in form, centred, at most 400 wide. Signed in (also the moment a sign-in
// completes): a spinner with "Redirecting to home page..." and, one second later, back to the first screen
// and a fresh main layout on top of it, whose screens see the new session.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRedirectDelayMs = 1000;

    explicit LoginScreen(ScreenContext& context, QWidget* parent = nullptr);

    SignInView* signInView() const { return signInView_; }
    bool isRedirecting() const { return redirectScheduled_; }

private:
    void render();
    void redirect();

    ScreenContext& context_;
    QPointer<identity::Identity> client_;
    ui::StateView* view_;
    QWidget* signInPage_;
    SignInView* signInView_;
    bool redirectScheduled_ = false;
};
