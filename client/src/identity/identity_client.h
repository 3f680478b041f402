#pragma once

#include "core/secure_store.h"
#include "identity/client_state.h"
#include "identity/identity.h"
#include "identity/identity_error.h"
#include "identity/session_token.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>

namespace identity {

class FapiTransport;
class TokenRefresher;
struct FapiReply;

// The program's client of the identity service: one per process, shared by every identity scope. It holds
// this device's client state (sessions, users, any sign-in or sign-up in progress), keeps the active
// session's token fresh in the background, and performs sign-in, sign-up, session selection, sign-out and the
// profile-image upload.
//
// Reading is synchronous: activeSession(), user(), lastActiveToken(), sessions(). changed() fires whenever
// the client state is replaced (start-up finished, signed in or out, session selected, user updated);
// a background token refresh only fires sessionTokenRefreshed(), so views are not rebuilt every minute.
//
// Operations are asynchronous and complete on the thread that owns the client. Each takes a context
// object: when it is destroyed before the answer arrives, the callback is not called (the state is still
// updated). A null context means the callback is always called.
class IdentityClient : public Identity {
    Q_OBJECT

public:
    using Done = Callback<Nothing>;

    // An unusable publishable key leaves the client signed out for good; it says why in one console line.
    // The client token is kept in `store` under a key per publishable key; without a store it lives in
    // memory only.
    IdentityClient(const QString& publishableKey, std::shared_ptr<SecureStore> store,
                   RefreshTiming timing = {}, QObject* parent = nullptr);
    ~IdentityClient() override;

    // Loads the stored client token and fetches this device's client (creating one when the service does
    // not know the token). isReady() and changed() follow when it is done, also when it failed. Later
    // calls do nothing, unless the start failed: then they try again (changed() fires at once, with
    // isReady() false until the new attempt is done).
    void start() override;
    bool isConfigured() const;
    bool isReady() const override { return m_ready; }
    const std::optional<IdentityError>& startError() const { return m_startError; }
    // Whether the start failed because the service could not be reached (no answer, or none in time).
    bool isUnreachable() const override;
    // The identity service's address (from the publishable key); empty when the key is unusable.
    QUrl serviceUrl() const override;

    const ClientState& client() const { return m_state; }
    const QList<Session>& sessions() const override { return m_state.sessions; }
    const Session* activeSession() const override;
    const User* user() const override;
    bool isSignedIn() const override;
    // Whether the signed-in session is kept for this run only: the keyring could not be used, so the
    // next start asks for a sign-in again. sessionKeepingChanged() tells when this turns true.
    bool sessionKeptForThisRunOnly() const override;
    // The JWT of the active session's last active token: the bearer token for the backend service.
    std::optional<QString> lastActiveToken() const;

    // Sign-in: the result is the sign-in's new state; on Complete the new session is the active one.
    // NeedsFirstFactor and NeedsSecondFactor continue with the calls below on the sign-in in progress.
    void signIn(const QString& identifier, const QString& password, QObject* context,
                Callback<SignInAttempt> done) override;
    void attemptFirstFactorPassword(const QString& password, QObject* context, Callback<SignInAttempt> done);
    void attemptFirstFactorEmailCode(const QString& code, QObject* context,
                                     Callback<SignInAttempt> done) override;
    // Mails a code to the sign-in's second-factor address (or `emailAddressId` when given).
    void prepareSecondFactor(QObject* context, Callback<SignInAttempt> done,
                             const QString& emailAddressId = {}) override;
    void attemptSecondFactor(const QString& code, QObject* context, Callback<SignInAttempt> done) override;

    // Sign-up: MissingRequirements with "email_address" unverified continues with the two calls below.
    void signUp(const QString& emailAddress, const QString& password, QObject* context,
                Callback<SignUpAttempt> done) override;
    void prepareEmailVerification(QObject* context, Callback<SignUpAttempt> done) override;
    void attemptEmailVerification(const QString& code, QObject* context,
                                  Callback<SignUpAttempt> done) override;

    // Makes `sessionId` the active session.
    void setActiveSession(const QString& sessionId, QObject* context, Done done);
    // Signs out of one session; the others stay signed in.
    void signOutSession(const QString& sessionId, QObject* context, Done done);
    // Signs out of every session; this device's client remains.
    void signOutAll(QObject* context, Done done);

    // Forgets this device's client (its token and state) without asking the service, for when the service
    // no longer accepts it (the account behind it was deleted) and a sign-out cannot go through. changed()
    // follows; the next sign-in starts a new client.
    void forgetClient();

    // Replaces the signed-in user's profile image.
    void uploadProfileImage(const QByteArray& image, const QString& fileName, const QString& mimeType,
                            QObject* context, Callback<ProfileImage> done) override;

    // Fetches a new token for the active session now; the result is its JWT.
    void refreshSessionToken(QObject* context, Callback<QString> done);

signals:
    void sessionTokenRefreshed();

private:
    using ReplyHandler = std::function<void(const FapiReply&)>;
    enum class Method { Get, Post, Delete };

    void send(Method method, const QString& path, const QList<QPair<QString, QString>>& form,
              ReplyHandler handler);
    void withClient(std::function<void(std::optional<IdentityError>)> next);
    void createClient(std::function<void(std::optional<IdentityError>)> next);
    void loadClient(std::optional<QString> clientToken);
    void finishStart(std::optional<IdentityError> error);
    void dropClientToken();
    void clientTokenChanged();
    void persistClientToken();

    bool applyEnvelope(const FapiReply& reply);
    bool applyClientObject(const nlohmann::json& client, quint64 sequence);
    void applyState(ClientState state);
    void applySessionToken(const QString& sessionId, const QString& jwt);
    void reloadClient();
    void scheduleRefresh();
    void refreshDue();

    void signInStep(const QString& step, const QList<QPair<QString, QString>>& form, QObject* context,
                    Callback<SignInAttempt> done);
    void signUpStep(const QString& step, const QList<QPair<QString, QString>>& form, QObject* context,
                    Callback<SignUpAttempt> done);
    void sessionCall(Method method, const QString& path, const QList<QPair<QString, QString>>& form,
                     QObject* context, Done done);
    QString signInId() const;
    QString signUpId() const;

    QString m_publishableKey;
    std::shared_ptr<SecureStore> m_store;
    // The client token the store holds, as far as this client knows.
    std::optional<QString> m_storedClientToken;
    FapiTransport* m_transport = nullptr; // null when the key is unusable
    TokenRefresher* m_refresher = nullptr;
    ClientState m_state;
    std::optional<SignInAttempt> m_lastSignIn;
    std::optional<SignUpAttempt> m_lastSignUp;
    quint64 m_appliedSequence = 0;
    bool m_started = false;
    bool m_ready = false;
    bool m_refreshInFlight = false;
    bool m_lastRefreshFailed = false;
    std::optional<IdentityError> m_startError;
};

} // namespace identity
