#pragma once

#include "identity/client_state.h"
#include "identity/identity_error.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

namespace identity {

// The identity client as the interface uses it: the state of this device's client (ready or not, the
// user, the sessions) and the steps of sign-in, sign-up and the profile image. IdentityClient is the
// program's; a screen test hands in its own, signed in or out as it needs, without an identity service.
//
// Reading is synchronous. changed() fires whenever the state is replaced (start-up finished, signed in or
// out, session selected, user updated). Operations complete asynchronously; when `context` is destroyed
// before the answer arrives the callback is not called, and a null context means it always is.
class Identity : public QObject {
    Q_OBJECT

public:
    template <typename T>
    using Callback = std::function<void(const IdentityResult<T>&)>;

    using QObject::QObject;

    // Loads this device's client; a call after a failed start tries again.
    virtual void start() = 0;
    virtual bool isReady() const = 0;
    // Whether the start failed because the service could not be reached.
    virtual bool isUnreachable() const = 0;
    // The identity service's address; empty when none is configured.
    virtual QUrl serviceUrl() const = 0;

    virtual const QList<Session>& sessions() const = 0;
    virtual const Session* activeSession() const = 0;
    virtual const User* user() const = 0;
    virtual bool isSignedIn() const = 0;
    // Whether the signed-in session is kept for this run only (the keyring could not be used).
    virtual bool sessionKeptForThisRunOnly() const = 0;

    virtual void signIn(const QString& identifier, const QString& password, QObject* context,
                        Callback<SignInAttempt> done) = 0;
    virtual void attemptFirstFactorEmailCode(const QString& code, QObject* context,
                                             Callback<SignInAttempt> done) = 0;
    // Mails a code to the sign-in's second-factor address (or `emailAddressId` when given).
    virtual void prepareSecondFactor(QObject* context, Callback<SignInAttempt> done,
                                     const QString& emailAddressId = {}) = 0;
    virtual void attemptSecondFactor(const QString& code, QObject* context, Callback<SignInAttempt> done) = 0;

    virtual void signUp(const QString& emailAddress, const QString& password, QObject* context,
                        Callback<SignUpAttempt> done) = 0;
    virtual void prepareEmailVerification(QObject* context, Callback<SignUpAttempt> done) = 0;
    virtual void attemptEmailVerification(const QString& code, QObject* context,
                                          Callback<SignUpAttempt> done) = 0;

    // Replaces the signed-in user's profile image.
    virtual void uploadProfileImage(const QByteArray& image, const QString& fileName, const QString& mimeType,
                                    QObject* context, Callback<ProfileImage> done) = 0;

signals:
    void changed();
    void sessionKeepingChanged();
};

} // namespace identity
