#pragma once

#include "identity/client_state.h"
#include "identity/identity.h"
#include "identity/identity_error.h"

#include <QPointer>
#include <QWidget>

class QLabel;

namespace ui {
class Button;
class TextField;
} // namespace ui

// The sign-in form of the identity client: e-mail and password, a switch to create an account, and the
// e-mailed code step that follows a sign-up (address verification) or a sign-in from a new device (first
// or second factor by e-mail code). The service's messages show under the field they name, or under the
// form. A completed sign-in or sign-up changes the client's state; the screen around reacts to that.
class SignInView : public QWidget {
    Q_OBJECT
public:
    enum class Mode { SignIn, SignUp, SignUpCode, FirstFactorCode, SecondFactorCode };

    explicit SignInView(identity::Identity* client, QWidget* parent = nullptr);

    Mode mode() const { return mode_; }
    bool isBusy() const { return busy_; }
    void setMode(Mode mode);

    ui::TextField* emailField() const { return email_; }
    ui::TextField* passwordField() const { return password_; }
    ui::TextField* codeField() const { return code_; }
    ui::Button* submitButton() const { return submit_; }
    ui::Button* switchButton() const { return switch_; }
    // The error of the whole form (one that names no field of the form).
    QString formError() const;

    // Runs the current step, as the submit button does.
    void submit();

private:
    void render();
    void clearErrors();
    void showError(const identity::IdentityError& error);
    void setBusy(bool busy);

    void signIn();
    void signUp();
    void verifyCode();
    void onSignIn(const identity::IdentityResult<identity::SignInAttempt>& result);
    void onSignUp(const identity::IdentityResult<identity::SignUpAttempt>& result);

    QPointer<identity::Identity> client_;
    Mode mode_ = Mode::SignIn;
    bool busy_ = false;
    QLabel* title_;
    QLabel* subtitle_;
    ui::TextField* email_;
    ui::TextField* password_;
    ui::TextField* code_;
    QLabel* formError_;
    ui::Button* submit_;
    ui::Button* switch_;
};
