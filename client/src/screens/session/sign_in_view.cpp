/*
 * Runs sign-in and sign-up as one form whose mode decides which fields show and which request the
 * submit button sends. submit() picks the request by mode and marks the form busy; the reply
 * arrives in onSignIn() or onSignUp(), which clear the busy flag and then show an error, ask for a
 * mailed code and move to a code mode, or stop because the attempt is complete. The code steps
 * send only the code, so they depend on the identity client still holding the attempt begun by the
 * earlier request.
 */
#include "screens/session/sign_in_view.h"

#include "identity/identity.h"
#include "ui/button.h"
#include "ui/text_field.h"
#include "ui/theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using identity::IdentityError;
using identity::IdentityResult;
using identity::SignInAttempt;
using identity::SignInStatus;
using identity::SignUpAttempt;
using identity::SignUpStatus;

namespace {

// Word wrap lets long service messages grow downwards instead of widening the form. The palette is
// copied, changed and set back, since palette() gives read-only access.
QLabel* makeLabel(int pixelSize, bool bold, QRgb colour, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFont(ui::textFont(pixelSize, bold));
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ui::color(colour));
    label->setPalette(palette);
    return label;
}

// These modes show the code field in place of e-mail and password.
bool isCodeMode(SignInView::Mode mode) {
    return mode == SignInView::Mode::SignUpCode || mode == SignInView::Mode::FirstFactorCode ||
           mode == SignInView::Mode::SecondFactorCode;
}

} // namespace

SignInView::SignInView(identity::Identity* client, QWidget* parent)
    : QWidget(parent)
    , client_(client)
    , title_(makeLabel(ui::tokens::TextHeadline, true, ui::tokens::OnSurface, this))
    , subtitle_(makeLabel(ui::tokens::TextBody, false, ui::tokens::SecondaryText, this))
    , email_(new ui::TextField(ui::TextField::Variant::Outlined, this))
    , password_(new ui::TextField(ui::TextField::Variant::Outlined, this))
    , code_(new ui::TextField(ui::TextField::Variant::Outlined, this))
    , formError_(makeLabel(ui::tokens::TextSmall, false, ui::tokens::Error, this))
    , submit_(new ui::Button(QString(), ui::ButtonKind::FilledPill, this))
    , switch_(new ui::Button(QString(), ui::ButtonKind::Text, this)) {
    email_->setLabel(tr("Email address"));
    email_->setPrefixIcon(QStringLiteral("mail"));
    password_->setLabel(tr("Password"));
    password_->setPrefixIcon(QStringLiteral("lock"));
    password_->lineEdit()->setEchoMode(QLineEdit::Password);
    code_->setLabel(tr("Verification code"));
    code_->setPrefixIcon(QStringLiteral("pin"));

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(ui::tokens::SpaceM);
    layout->addWidget(title_);
    layout->addWidget(subtitle_);
    layout->addWidget(email_);
    layout->addWidget(password_);
    layout->addWidget(code_);
    layout->addWidget(formError_);
    layout->addWidget(submit_);
    layout->addWidget(switch_, 0, Qt::AlignHCenter);

    connect(submit_, &QAbstractButton::clicked, this, &SignInView::submit);
    for (auto* field : {email_, password_, code_})
        connect(field, &ui::TextField::submitted, this, &SignInView::submit);
    // Only the sign-in mode leads to sign-up; each other mode returns to sign-in, which is why the
    // code steps can label this button "Back to sign in".
    connect(switch_, &QAbstractButton::clicked, this,
            [this] { setMode(mode_ == Mode::SignIn ? Mode::SignUp : Mode::SignIn); });
    render();
}

QString SignInView::formError() const {
    return formError_->text();
}

// Drops the old errors and code before rendering, so a code typed for one step is not offered to
// the next. E-mail and password stay filled in for a user who goes back, and the code step's
// subtitle needs the address.
void SignInView::setMode(Mode mode) {
    mode_ = mode;
    clearErrors();
    code_->setText(QString());
    render();
}

// Derives texts, visible fields and button state from mode_, busy_ and the current form error, so
// it can be called again after a change to any of them.
void SignInView::render() {
    const bool codeStep = isCodeMode(mode_);
    switch (mode_) {
    case Mode::SignIn:
        title_->setText(tr("Sign in"));
        subtitle_->setText(tr("Welcome back! Sign in to continue to Lumiquill."));
        submit_->setText(tr("Sign in"));
        switch_->setText(tr("No account? Create one"));
        break;
    case Mode::SignUp:
        title_->setText(tr("Create your account"));
        subtitle_->setText(tr("Choose your e-mail address and a password."));
        submit_->setText(tr("Create account"));
        switch_->setText(tr("Already have an account? Sign in"));
        break;
    case Mode::SignUpCode:
    case Mode::FirstFactorCode:
    case Mode::SecondFactorCode:
        title_->setText(tr("Check your e-mail"));
        subtitle_->setText(tr("Enter the code we sent to %1.").arg(email_->text()));
        submit_->setText(tr("Continue"));
        switch_->setText(tr("Back to sign in"));
        break;
    }
    email_->setVisible(!codeStep);
    password_->setVisible(!codeStep);
    code_->setVisible(codeStep);
    formError_->setVisible(!formError_->text().isEmpty());
    submit_->setEnabled(!busy_);
}

void SignInView::clearErrors() {
    for (auto* field : {email_, password_, code_})
        field->setErrorText(QString());
    formError_->clear();
    formError_->hide();
}

// Puts the message under the field the service names, but only if that field is visible. A
// "password" error that arrives during a code step would be hidden with its field, so it goes
// under the form instead. Both "identifier" and "email_address" mean the e-mail field here.
void SignInView::showError(const IdentityError& error) {
    const QString& param = error.paramName;
    if (param == QLatin1String("password") && password_->isVisible())
        password_->setErrorText(error.text());
    else if ((param == QLatin1String("identifier") || param == QLatin1String("email_address")) &&
             email_->isVisible())
        email_->setErrorText(error.text());
    else if (param == QLatin1String("code") && code_->isVisible())
        code_->setErrorText(error.text());
    else
        formError_->setText(error.text());
    formError_->setVisible(!formError_->text().isEmpty());
}

// Disabling the button does not stop a text field from submitting; the busy check in submit()
// covers that path, so only one submitted step runs at a time.
void SignInView::setBusy(bool busy) {
    busy_ = busy;
    submit_->setEnabled(!busy);
}

void SignInView::submit() {
    if (busy_ || !client_)
        return;
    clearErrors();
    if (mode_ == Mode::SignIn)
        signIn();
    else if (mode_ == Mode::SignUp)
        signUp();
    else
        verifyCode();
}

// The address is trimmed, but the password is sent exactly as typed because spaces can be part of
// it.
void SignInView::signIn() {
    setBusy(true);
    client_->signIn(email_->text().trimmed(), password_->text(), this,
                    [this](const IdentityResult<SignInAttempt>& r) { onSignIn(r); });
}

void SignInView::signUp() {
    setBusy(true);
    client_->signUp(email_->text().trimmed(), password_->text(), this,
                    [this](const IdentityResult<SignUpAttempt>& r) { onSignUp(r); });
}

// The sign-up code is answered with a sign-up attempt and the two factor codes with a sign-in
// attempt, so the reply goes to the matching handler. The local lambda hides the method of the
// same name, hence the explicit this-> inside it.
void SignInView::verifyCode() {
    setBusy(true);
    const QString code = code_->text().trimmed();
    auto onSignIn = [this](const IdentityResult<SignInAttempt>& r) { this->onSignIn(r); };
    if (mode_ == Mode::SignUpCode)
        client_->attemptEmailVerification(code, this,
                                          [this](const IdentityResult<SignUpAttempt>& r) { onSignUp(r); });
    else if (mode_ == Mode::FirstFactorCode)
        client_->attemptFirstFactorEmailCode(code, this, onSignIn);
    else
        client_->attemptSecondFactor(code, this, onSignIn);
}

// Busy is cleared before the result is examined, so the user can retry after an error.
void SignInView::onSignIn(const IdentityResult<SignInAttempt>& result) {
    setBusy(false);
    if (!result.ok()) {
        showError(*result.error);
        return;
    }
    switch (result.value.status) {
    case SignInStatus::Complete:
        return; // the client's changed() takes it from here
    case SignInStatus::NeedsFirstFactor:
        setMode(Mode::FirstFactorCode);
        return;
    case SignInStatus::NeedsSecondFactor:
        // Already on this step: return without asking for another code, which leaves the form as
        // it is.
        if (mode_ == Mode::SecondFactorCode)
            return;
        // A new device: the service mails a code once asked to.
        setBusy(true);
        // The code field appears only after the request to mail the code succeeds. If it fails,
        // the form stays in its mode with the error shown, and submitting again restarts that
        // step.
        client_->prepareSecondFactor(this, [this](const IdentityResult<SignInAttempt>& prepared) {
            setBusy(false);
            if (!prepared.ok())
                showError(*prepared.error);
            else
                setMode(Mode::SecondFactorCode);
        });
        return;
    default:
        formError_->setText(tr("Sign-in could not be completed. Please try again."));
        render();
        return;
    }
}

// Handles the reply to both the first sign-up request and the address verification; mode_ tells
// them apart.
void SignInView::onSignUp(const IdentityResult<SignUpAttempt>& result) {
    setBusy(false);
    if (!result.ok()) {
        showError(*result.error);
        return;
    }
    const SignUpAttempt& attempt = result.value;
    if (attempt.status == SignUpStatus::Complete)
        return;
    // Requiring the SignUp mode means a code is requested only after the first step. If the
    // address is still unverified after a code attempt, control falls through to the general error
    // below.
    if (attempt.status == SignUpStatus::MissingRequirements &&
        attempt.unverifiedFields.contains(QStringLiteral("email_address")) && mode_ == Mode::SignUp) {
        setBusy(true);
        client_->prepareEmailVerification(this, [this](const IdentityResult<SignUpAttempt>& prepared) {
            setBusy(false);
            if (!prepared.ok())
                showError(*prepared.error);
            else
                setMode(Mode::SignUpCode);
        });
        return;
    }
    formError_->setText(tr("The account could not be created. Please try again."));
    // Setting the text alone does not reveal the label, which clearErrors() hid; render() shows it
    // again because the text is no longer empty.
    render();
}
