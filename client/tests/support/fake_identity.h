/*
 * Stands in for the identity client by pairing a settable state with lists of recorded operations.
 * The session queries read `state`, while an operation only appends a Call to signIns, signUps or
 * uploads and returns. The test later runs that Call's `answer`, which passes through guarded() to
 * the caller's callback. Answering leaves `state` as it is, so a test that wants a completed
 * sign-in also calls signInAs().
 */
#pragma once

#include "identity/identity.h"

#include <QPointer>
#include <QStringList>

// An identity client without a service: its state is what the test sets (ready and signed out at first),
// signInAs() and signOut() replace it and fire changed(), and each operation is recorded with its
// callback, which the test answers when it likes (guarded by the operation's context, as the real
// client's are).
class FakeIdentity final : public identity::Identity {
public:
    // T is the result type of the operation, which is why calls are kept in one list per type.
    // Operations that share a type share a list in call order, and `operation` tells them apart.
    template <typename T>
    struct Call {
        QString operation;     // "signIn", "uploadProfileImage", ...
        QStringList arguments; // the text arguments in order (the image's file name and type for uploads)
        QByteArray data;       // the uploaded image
        Callback<T> answer;    // calls back unless the operation's context is gone
    };

    // Setting this or the flags below directly emits nothing; only signInAs() and signOut() fire
    // changed().
    identity::ClientState state;
    bool ready = true;
    bool unreachable = false;
    bool keptForThisRunOnly = false;
    int starts = 0;
    QList<Call<identity::SignInAttempt>> signIns;
    QList<Call<identity::SignUpAttempt>> signUps;
    QList<Call<identity::ProfileImage>> uploads;

    // One active session of `user`, as after a completed sign-in.
    void signInAs(const identity::User& user, const QString& sessionId = QStringLiteral("sess_1")) {
        identity::Session session;
        session.id = sessionId;
        session.status = identity::SessionStatus::Active;
        session.user = user;
        // Derived from the session id, so different sessions have different tokens: "sess_1" gives
        // "token-sess_1".
        session.lastActiveToken = QStringLiteral("token-") + sessionId;
        // Replaces the whole list, so signing in a second user leaves one session, not two. The
        // state is complete before changed() fires, since slots may query it at once.
        state.sessions = {session};
        state.lastActiveSessionId = sessionId;
        emit changed();
    }
    void signOut() {
        // A default-constructed state drops the sessions and the last active id together, so no id
        // is left pointing at a removed session.
        state = {};
        emit changed();
    }

    // Counts only: `ready` is true from the outset and does not depend on this call. A test of the
    // waiting phase sets it to false itself.
    void start() override { ++starts; }
    bool isReady() const override { return ready; }
    bool isUnreachable() const override { return unreachable; }
    QUrl serviceUrl() const override { return QUrl(QStringLiteral("http://127.0.0.1:9/")); }
    const QList<identity::Session>& sessions() const override { return state.sessions; }
    const identity::Session* activeSession() const override { return identity::activeSession(state); }
    // Null both without an active session and for a session that carries no user. Otherwise the
    // pointer refers into the session, so it must not be kept across signInAs() or signOut(),
    // which replace the state.
    const identity::User* user() const override {
        const identity::Session* session = activeSession();
        return session && session->user ? &*session->user : nullptr;
    }
    bool isSignedIn() const override { return identity::isSignedIn(state); }
    bool sessionKeptForThisRunOnly() const override { return keptForThisRunOnly; }

    void signIn(const QString& identifier, const QString& password, QObject* context,
                Callback<identity::SignInAttempt> done) override {
        // The braces fill Call in field order: operation, arguments, data, answer. The empty pair
        // is `data`, which only uploads fill.
        signIns << Call<identity::SignInAttempt>{
            QStringLiteral("signIn"), {identifier, password}, {}, guarded(context, done)};
    }
    void attemptFirstFactorEmailCode(const QString& code, QObject* context,
                                     Callback<identity::SignInAttempt> done) override {
        signIns << Call<identity::SignInAttempt>{
            QStringLiteral("attemptFirstFactorEmailCode"), {code}, {}, guarded(context, done)};
    }
    void prepareSecondFactor(QObject* context, Callback<identity::SignInAttempt> done,
                             const QString& emailAddressId) override {
        // The address id is recorded even when it is empty, so `arguments` has one entry either
        // way.
        signIns << Call<identity::SignInAttempt>{
            QStringLiteral("prepareSecondFactor"), {emailAddressId}, {}, guarded(context, done)};
    }
    void attemptSecondFactor(const QString& code, QObject* context,
                             Callback<identity::SignInAttempt> done) override {
        signIns << Call<identity::SignInAttempt>{
            QStringLiteral("attemptSecondFactor"), {code}, {}, guarded(context, done)};
    }
    void signUp(const QString& emailAddress, const QString& password, QObject* context,
                Callback<identity::SignUpAttempt> done) override {
        signUps << Call<identity::SignUpAttempt>{
            QStringLiteral("signUp"), {emailAddress, password}, {}, guarded(context, done)};
    }
    void prepareEmailVerification(QObject* context, Callback<identity::SignUpAttempt> done) override {
        signUps << Call<identity::SignUpAttempt>{
            QStringLiteral("prepareEmailVerification"), {}, {}, guarded(context, done)};
    }
    void attemptEmailVerification(const QString& code, QObject* context,
                                  Callback<identity::SignUpAttempt> done) override {
        signUps << Call<identity::SignUpAttempt>{
            QStringLiteral("attemptEmailVerification"), {code}, {}, guarded(context, done)};
    }
    void uploadProfileImage(const QByteArray& image, const QString& fileName, const QString& mimeType,
                            QObject* context, Callback<identity::ProfileImage> done) override {
        // The image bytes go into `data`, apart from the text arguments, so a test can compare
        // them unchanged.
        uploads << Call<identity::ProfileImage>{
            QStringLiteral("uploadProfileImage"), {fileName, mimeType}, image, guarded(context, done)};
    }

private:
    template <typename T>
    static Callback<T> guarded(QObject* context, Callback<T> done) {
        // `bound` remembers whether a context was given at all, because a QPointer is null both
        // for no context and for a destroyed one. Without a context the callback runs; with a
        // living one it runs too; once that context is destroyed the answer is dropped. An empty
        // `done` is skipped, so a test may answer any recorded call.
        return [watched = QPointer<QObject>(context), bound = context != nullptr,
                done](const identity::IdentityResult<T>& result) {
            if ((!bound || watched) && done) {
                done(result);
            }
        };
    }
};
