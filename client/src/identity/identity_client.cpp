/*
 * Runs the asynchronous conversation with the identity service and turns each answer into local
 * client state. Requests go through the transport; an answer that carries a client passes the
 * sequence check in applyClientObject() and then replaces the state in applyState(), which also
 * settles what the store keeps, plans the next token refresh and emits changed(). Sign-in, sign-up
 * and session calls share step helpers that apply the answer first and report to the caller
 * afterwards, so a callback already sees the new state. start() has to complete before isReady()
 * turns true. Without a usable publishable key there is no transport, and operations end with a
 * not-configured error.
 */
#include "identity/identity_client.h"

#include "identity/fapi_transport.h"
#include "identity/publishable_key.h"
#include "identity/token_refresher.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHttpMultiPart>

namespace identity {

namespace {

// Each publishable key names one service instance; its client token is never sent to another.
QString clientTokenKey(const QString& publishableKey) {
    return QStringLiteral("identity/client_token/") + publishableKey;
}

// Calls `done` unless its context object was destroyed meanwhile (a view that went away).
template <typename T>
IdentityClient::Callback<T> guarded(QObject* context, IdentityClient::Callback<T> done) {
    // Remembered separately because a null QPointer cannot tell "no context was given" from "the
    // context was destroyed". Only the second case suppresses the callback. An empty `done` is
    // tolerated too, which refreshDue() relies on.
    const bool hasContext = context != nullptr;
    return
        [hasContext, guard = QPointer<QObject>(context), done = std::move(done)](const IdentityResult<T>& r) {
            if (done && (!hasContext || guard))
                done(r);
        };
}

// An error result still needs a value member, so it holds a default-constructed T; callers have to
// look at the error first.
template <typename T>
IdentityResult<T> failure(IdentityError error) {
    return IdentityResult<T>{std::move(error), T{}};
}

// Failures found before anything is sent still complete later, like every answer, so a caller is never
// called back from inside its own call.
template <typename T>
void failLater(IdentityClient::Callback<T> finish, IdentityError error) {
    // The queued call runs from the application object's event loop, after the current call has
    // returned. Callers pass an already guarded `finish`, so a context destroyed in between still
    // silences the callback.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [finish = std::move(finish), error = std::move(error)] { finish(failure<T>(error)); },
        Qt::QueuedConnection);
}

// The result refers either into `reply.body` or to the static null, so it must not be used after
// the reply is gone. A missing "response" and an explicit null look the same to callers.
const nlohmann::json& responseOf(const FapiReply& reply) {
    static const nlohmann::json null;
    const auto it = reply.body.find("response");
    return it != reply.body.end() ? *it : null;
}

// Encodes an id so that it stays one path segment: "a/b" becomes "a%2Fb" and cannot add a level to
// the path.
QString segment(const QString& id) {
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QString sessionPath(const QString& sessionId, const char* action) {
    // Both values go into a single arg() call on purpose. An encoded id may contain text such as
    // "%2F", and a second, chained arg() would take its "%2" for a place marker.
    return QStringLiteral("/v1/client/sessions/%1/%2").arg(segment(sessionId), QLatin1String(action));
}

IdentityError notConfigured() {
    return clientError(kNotConfigured, QObject::tr("Signing in is not available: the program has no valid "
                                                   "publishable key."));
}

IdentityError noActiveSession() {
    return clientError(kNoActiveSession, QObject::tr("Nobody is signed in."));
}

// A file name fit for a Content-Disposition header value in quotes.
QString headerSafeFileName(QString name) {
    // Quotes, line breaks and backslashes would end or alter the quoted header value. For example,
    // a"b.png becomes ab.png, and a name made up of quotes alone becomes "image".
    name.remove(u'"').remove(u'\r').remove(u'\n').remove(u'\\');
    return name.isEmpty() ? QStringLiteral("image") : name;
}

} // namespace

// The transport exists only when the key yields a base address, so m_transport doubles as the
// "configured" flag. Anything that sends has to check it first, or be reachable only after such a
// check.
IdentityClient::IdentityClient(const QString& publishableKey, std::shared_ptr<SecureStore> store,
                               RefreshTiming timing, QObject* parent)
    : Identity(parent)
    , m_publishableKey(publishableKey)
    , m_store(std::move(store))
    , m_refresher(new TokenRefresher(timing, this)) {
    QString problem;
    if (const auto baseUrl = frontendApiUrl(publishableKey, &problem)) {
        // Starts without a client token; loadClient() sets the stored one once the store has
        // answered. As a child object the transport is deleted by the QObject base, after this
        // class's own members are gone.
        m_transport = new FapiTransport(*baseUrl, std::nullopt, this);
        connect(m_transport, &FapiTransport::clientTokenChanged, this, &IdentityClient::clientTokenChanged);
    } else {
        qWarning().noquote() << "Identity: staying signed out because" << problem;
    }
    connect(m_refresher, &TokenRefresher::refreshDue, this, &IdentityClient::refreshDue);
}

IdentityClient::~IdentityClient() = default;

bool IdentityClient::isUnreachable() const {
    // No error also covers the time before the first start has finished and the time during a
    // retry, because start() clears the old error first.
    if (!m_startError)
        return false;
    // A gateway in front of the service answers these when the service itself is down.
    const int status = m_startError->httpStatus;
    // A 500 or a 401 does not count: there the service itself answered, so the start failed for
    // another reason.
    return m_startError->code == QLatin1String(kNetworkError) || status == 502 || status == 503 ||
           status == 504;
}

QUrl IdentityClient::serviceUrl() const {
    return m_transport ? m_transport->baseUrl() : QUrl();
}

bool IdentityClient::isConfigured() const {
    return m_transport != nullptr;
}

const Session* IdentityClient::activeSession() const {
    // The qualified name selects the free function that works on a ClientState; unqualified, the
    // name would find this member instead.
    return identity::activeSession(m_state);
}

const User* IdentityClient::user() const {
    const Session* session = activeSession();
    // The pointer leads into the session object, so it must not be kept across a change of state.
    // It is null both when nobody is signed in and when the session carries no user.
    return session && session->user ? &*session->user : nullptr;
}

bool IdentityClient::isSignedIn() const {
    return identity::isSignedIn(m_state);
}

std::optional<QString> IdentityClient::lastActiveToken() const {
    const Session* session = activeSession();
    return session ? session->lastActiveToken : std::nullopt;
}

// --- start-up and the client token -------------------------------------------------------------------

void IdentityClient::start() {
    // A retry needs a finished attempt that left an error. While an attempt is still running
    // m_ready is false, so a second call returns without starting a parallel one.
    const bool retry = m_started && m_ready && m_startError;
    if (m_started && !retry)
        return;
    m_started = true;
    // Listeners are told before the new attempt begins, so that they can leave the error display
    // and show loading again.
    if (retry) {
        m_ready = false;
        m_startError.reset();
        emit changed();
    }
    if (!m_transport) {
        // The constructor already said why; there is nothing to load.
        m_startError = notConfigured();
        m_ready = true;
        emit changed();
        return;
    }
    // Without a store there is no token to look up, so loadClient() goes straight to creating a
    // new client.
    if (!m_store) {
        loadClient(std::nullopt);
        return;
    }
    // The store may answer after this object is gone, hence the QPointer instead of a plain
    // `this`.
    m_store->read(clientTokenKey(m_publishableKey), [self = QPointer(this)](std::optional<QString> token) {
        if (self)
            self->loadClient(std::move(token));
    });
}

void IdentityClient::loadClient(std::optional<QString> clientToken) {
    // Records what the store holds before anything else happens, so that persistClientToken() can
    // later skip writing an unchanged token and knows when there is one to remove.
    m_storedClientToken = clientToken;
    m_transport->setClientToken(std::move(clientToken));
    // Asks the transport rather than the parameter, which has just been moved from.
    if (!m_transport->clientToken()) {
        createClient([this](std::optional<IdentityError> error) { finishStart(std::move(error)); });
        return;
    }
    send(Method::Get, QStringLiteral("/v1/client"), {}, [this](const FapiReply& reply) {
        // An unknown token answers with a null client (or, once revoked, 401): start a new client.
        const bool unknownToken = reply.error ? reply.httpStatus == 401 : !responseOf(reply).is_object();
        // Only a token the service does not know is thrown away. After another failure, such as a
        // 503, the token stays in the transport and in the store, so the session survives until
        // start() is called again.
        if (unknownToken) {
            // The old token has to go first, otherwise the creating request would still be sent
            // with it.
            dropClientToken();
            createClient([this](std::optional<IdentityError> error) { finishStart(std::move(error)); });
            return;
        }
        if (!reply.error)
            applyClientObject(responseOf(reply), reply.sequence);
        finishStart(reply.error);
    });
}

// Both outcomes end here, and a failed start also counts as ready: views stop waiting and can look
// at startError().
void IdentityClient::finishStart(std::optional<IdentityError> error) {
    if (error)
        qWarning().noquote() << "Identity: could not load the client:" << error->text();
    // Error and ready flag are both set before changed() fires, because listeners read them right
    // away and may call start() again, which tests both.
    m_startError = std::move(error);
    m_ready = true;
    emit changed();
}

// `next` runs after the new client has been applied, so it can rely on the transport and the
// state. It receives the error, or nothing on success.
void IdentityClient::createClient(std::function<void(std::optional<IdentityError>)> next) {
    send(Method::Post, QStringLiteral("/v1/client"), {},
         [this, next = std::move(next)](const FapiReply& reply) {
             if (!reply.error)
                 applyClientObject(responseOf(reply), reply.sequence);
             next(reply.error);
         });
}

// Sign-ins and sign-ups belong to a client; make one first when this device has none yet.
void IdentityClient::withClient(std::function<void(std::optional<IdentityError>)> next) {
    // With a token at hand `next` runs at once, inside this call; otherwise it runs when the
    // creating request has been answered. Callers have to cope with both, and must have checked
    // m_transport.
    if (m_transport->clientToken())
        next(std::nullopt);
    else
        createClient(std::move(next));
}

void IdentityClient::dropClientToken() {
    // The transport is cleared first because persistClientToken() takes its value from there. Even
    // while the state still says signed in, the store's copy is then removed.
    m_transport->setClientToken(std::nullopt);
    persistClientToken();
}

void IdentityClient::clientTokenChanged() {
    // A new token arrives with its answer, before the state that answer brings is applied: while signed
    // out, applyState() decides once it knows whether the answer signed the user in.
    if (!m_transport->clientToken() || isSignedIn())
        persistClientToken();
}

void IdentityClient::persistClientToken() {
    // The store (the desktop keyring) is touched only for something worth keeping: the token of a
    // signed-in client, or its removal. A signed-out client's token is not worth it, and writing it can
    // make the desktop ask for a new keyring's password while the user types into the sign-in form.
    if (!m_store || !m_transport)
        return;
    // Signed in with token B while the store holds A: B is written. Signed out while the store
    // holds A: A is removed. Signed out with nothing stored: the store is not touched.
    const std::optional<QString> keep = isSignedIn() ? m_transport->clientToken() : std::nullopt;
    if (keep == m_storedClientToken)
        return;
    // Noted before the store has answered, so a further call with the same token in the meantime
    // does not write it a second time.
    m_storedClientToken = keep;
    const QString key = clientTokenKey(m_publishableKey);
    if (!keep) {
        m_store->remove(key);
        return;
    }
    // A keyring that cannot be used (or whose prompt the user refused) does not fail the sign-in: the
    // store keeps the token for this run, and Settings says so.
    m_store->write(key, *keep, [self = QPointer(this), before = sessionKeptForThisRunOnly()](bool) {
        if (self && !before && self->sessionKeptForThisRunOnly())
            emit self->sessionKeepingChanged();
    });
}

bool IdentityClient::sessionKeptForThisRunOnly() const {
    // False while signed out, even if the keyring is unusable, since there is no session that
    // could be lost.
    return m_store && m_store->keepsForThisRunOnly() && isSignedIn();
}

// --- applying answers to the state -----------------------------------------------------------------

void IdentityClient::send(Method method, const QString& path, const QList<QPair<QString, QString>>& form,
                          ReplyHandler handler) {
    // The form is used by Post only; Get and Delete ignore it.
    switch (method) {
    case Method::Get:
        m_transport->get(path, std::move(handler));
        break;
    case Method::Post:
        m_transport->post(path, form, std::move(handler));
        break;
    case Method::Delete:
        m_transport->deleteResource(path, std::move(handler));
        break;
    }
}

// Client-scoped changes carry the whole client beside their response; the client endpoints answer
// with the client itself.
bool IdentityClient::applyEnvelope(const FapiReply& reply) {
    // An error answer never changes the state, so callers may pass any reply without checking it
    // first.
    if (reply.error)
        return false;
    // A sign-in answer holds the attempt under "response" and the client under "client"; the
    // latter is applied. When "client" is missing or null, the response itself is used if it calls
    // itself a client.
    if (const auto client = reply.body.find("client"); client != reply.body.end() && client->is_object())
        return applyClientObject(*client, reply.sequence);
    const nlohmann::json& response = responseOf(reply);
    if (response.is_object() && response.value("object", "") == "client")
        return applyClientObject(response, reply.sequence);
    return false;
}

bool IdentityClient::applyClientObject(const nlohmann::json& client, quint64 sequence) {
    // Answers can arrive out of order; an older client must not overwrite a newer one.
    if (sequence < m_appliedSequence)
        return false;
    auto state = parseClient(client);
    // An unreadable client leaves both the state and m_appliedSequence as they were, so it does
    // not block an answer that is still to come.
    if (!state)
        return false;
    m_appliedSequence = sequence;
    applyState(std::move(*state));
    return true;
}

void IdentityClient::applyState(ClientState state) {
    // The new state has to be in place first: persisting depends on isSignedIn() and the refresh
    // on the active session. changed() comes last, so listeners find all of it settled.
    m_state = std::move(state);
    persistClientToken();
    scheduleRefresh();
    emit changed();
}

void IdentityClient::forgetClient() {
    if (m_transport)
        dropClientToken();
    // Without this, signInId() and signUpId() would fall back to attempts that belong to the
    // forgotten client.
    m_lastSignIn.reset();
    m_lastSignUp.reset();
    // An empty state has no session, so this also stops the refresher and emits changed().
    applyState({});
}

void IdentityClient::reloadClient() {
    send(Method::Get, QStringLiteral("/v1/client"), {}, [this](const FapiReply& reply) {
        // A failed reload proves nothing about the sessions, so the current state is kept.
        if (reply.error)
            return;
        if (responseOf(reply).is_object()) {
            applyClientObject(responseOf(reply), reply.sequence);
        } else if (reply.sequence >= m_appliedSequence) {
            // The service no longer knows this client. The token is dropped so that the next
            // sign-in creates a new one, and raising m_appliedSequence keeps late answers to
            // earlier requests from bringing the old client back.
            dropClientToken();
            m_appliedSequence = reply.sequence;
            applyState({});
        }
    });
}

// --- session tokens --------------------------------------------------------------------------------

void IdentityClient::scheduleRefresh() {
    // A failed refresh keeps the retry timing until a refresh succeeds, even when a new client
    // state is applied in between. Otherwise the time follows from the current token.
    if (!activeSession())
        m_refresher->stop();
    else if (m_lastRefreshFailed)
        m_refresher->retryLater();
    else
        m_refresher->schedule(lastActiveToken());
}

void IdentityClient::refreshDue() {
    // Nothing is lost by skipping: the answer to the running request plans the next refresh,
    // whether it succeeds or fails. The background refresh has no caller to inform, hence the
    // empty callback.
    if (!m_refreshInFlight)
        refreshSessionToken(nullptr, {});
}

void IdentityClient::refreshSessionToken(QObject* context, Callback<QString> done) {
    auto finish = guarded(context, std::move(done));
    const Session* session = m_transport ? activeSession() : nullptr;
    if (!session) {
        failLater<QString>(finish, m_transport ? noActiveSession() : notConfigured());
        return;
    }
    // Copied because the state, and the session in it, may be replaced before the answer arrives.
    const QString sessionId = session->id;
    m_refreshInFlight = true;
    const QList<QPair<QString, QString>> form{{QStringLiteral("organization_id"), QString()}};
    send(Method::Post, sessionPath(sessionId, "tokens"), form,
         [this, sessionId, finish](const FapiReply& reply) {
             m_refreshInFlight = false;
             // A transport or service error and an answer without a token both end up as "no
             // token" and share the failure path below.
             const auto jwt = reply.error ? std::nullopt : parseTokenJwt(reply.body);
             if (!jwt) {
                 m_lastRefreshFailed = true;
                 const IdentityError error =
                     reply.error ? *reply.error
                                 : clientError(kInvalidResponse, tr("No session token came back."));
                 // The session may have ended elsewhere; the client tells which sessions remain.
                 if (reply.httpStatus == 401 || reply.httpStatus == 404)
                     reloadClient();
                 // Plans a retry right away without waiting for a reload started above. If that
                 // reload finds no active session, applying its state stops the refresher.
                 scheduleRefresh();
                 finish(failure<QString>(error));
                 return;
             }
             m_lastRefreshFailed = false;
             // The token is stored before the signal and the callback, so lastActiveToken()
             // already returns the new one if its session is active. changed() is not emitted
             // here.
             applySessionToken(sessionId, *jwt);
             emit sessionTokenRefreshed();
             finish({std::nullopt, *jwt});
         });
}

void IdentityClient::applySessionToken(const QString& sessionId, const QString& jwt) {
    // Matches by id and not by "active", because another session may have been selected while the
    // request was under way. If the session is gone nothing is stored, but the next refresh is
    // still planned.
    for (Session& session : m_state.sessions)
        if (session.id == sessionId)
            session.lastActiveToken = jwt;
    scheduleRefresh();
}

// --- sign-in ---------------------------------------------------------------------------------------

QString IdentityClient::signInId() const {
    // The sign-in in the client state takes precedence; the last answered attempt serves when the
    // state carries none. An empty result means that no sign-in can be continued.
    if (m_state.signIn)
        return m_state.signIn->id;
    return m_lastSignIn ? m_lastSignIn->id : QString();
}

void IdentityClient::signIn(const QString& identifier, const QString& password, QObject* context,
                            Callback<SignInAttempt> done) {
    auto finish = guarded(context, std::move(done));
    if (!m_transport) {
        failLater<SignInAttempt>(finish, notConfigured());
        return;
    }
    // Kept beside `finish` because the step below needs the raw context pointer, which may be used
    // only after this guard has shown that the object still exists.
    const QPointer<QObject> guard(context);
    const bool hasContext = context != nullptr;
    withClient([=, this](std::optional<IdentityError> error) {
        if (error) {
            finish(failure<SignInAttempt>(*error));
            return;
        }
        // Creating a client can take a round trip. If the view went away meanwhile, the password
        // is not sent and no sign-in is created.
        if (hasContext && !guard)
            return;
        const QList<QPair<QString, QString>> form{{QStringLiteral("identifier"), identifier},
                                                  {QStringLiteral("password"), password},
                                                  {QStringLiteral("strategy"), QStringLiteral("password")}};
        // The leading slash marks this as a complete path, so signInStep() does not look for a
        // sign-in in progress.
        signInStep(QStringLiteral("/v1/client/sign_ins"), form, context, finish);
    });
}

void IdentityClient::attemptFirstFactorPassword(const QString& password, QObject* context,
                                                Callback<SignInAttempt> done) {
    signInStep(
        QStringLiteral("attempt_first_factor"),
        {{QStringLiteral("strategy"), QStringLiteral("password")}, {QStringLiteral("password"), password}},
        context, std::move(done));
}

void IdentityClient::attemptFirstFactorEmailCode(const QString& code, QObject* context,
                                                 Callback<SignInAttempt> done) {
    signInStep(QStringLiteral("attempt_first_factor"),
               {{QStringLiteral("strategy"), QStringLiteral("email_code")}, {QStringLiteral("code"), code}},
               context, std::move(done));
}

void IdentityClient::prepareSecondFactor(QObject* context, Callback<SignInAttempt> done,
                                         const QString& emailAddressId) {
    QString addressId = emailAddressId;
    // The caller's address wins, then the one in the client state, then the last attempt's. The
    // last attempt is consulted only when the state has no sign-in at all, not when its address is
    // empty.
    if (addressId.isEmpty())
        addressId = m_state.signIn ? m_state.signIn->secondFactorEmailAddressId
                                   : (m_lastSignIn ? m_lastSignIn->secondFactorEmailAddressId : QString());
    QList<QPair<QString, QString>> form{{QStringLiteral("strategy"), QStringLiteral("email_code")}};
    // With no address known the field is left out rather than sent empty.
    if (!addressId.isEmpty())
        form.append({QStringLiteral("email_address_id"), addressId});
    signInStep(QStringLiteral("prepare_second_factor"), form, context, std::move(done));
}

void IdentityClient::attemptSecondFactor(const QString& code, QObject* context,
                                         Callback<SignInAttempt> done) {
    signInStep(QStringLiteral("attempt_second_factor"),
               {{QStringLiteral("strategy"), QStringLiteral("email_code")}, {QStringLiteral("code"), code}},
               context, std::move(done));
}

// `step` is either the full path of the creating call or the action on the sign-in in progress.
void IdentityClient::signInStep(const QString& step, const QList<QPair<QString, QString>>& form,
                                QObject* context, Callback<SignInAttempt> done) {
    auto finish = guarded(context, std::move(done));
    if (!m_transport) {
        failLater<SignInAttempt>(finish, notConfigured());
        return;
    }
    QString path = step;
    // "attempt_second_factor" with the id "abc" becomes
    // "/v1/client/sign_ins/abc/attempt_second_factor". Without an id nothing is sent and the
    // caller gets its error later.
    if (!step.startsWith(u'/')) {
        const QString id = signInId();
        if (id.isEmpty()) {
            failLater<SignInAttempt>(finish,
                                     clientError(kNoSignInInProgress, tr("No sign-in is in progress.")));
            return;
        }
        path = QStringLiteral("/v1/client/sign_ins/%1/%2").arg(segment(id), step);
    }
    // `finish` alone is bound to the context. The answer is applied to the state even when the
    // view that asked is gone.
    send(Method::Post, path, form, [this, finish](const FapiReply& reply) {
        if (reply.error) {
            finish(failure<SignInAttempt>(*reply.error));
            return;
        }
        auto signIn = parseSignIn(responseOf(reply));
        // Stored before applyEnvelope(), which can emit changed(): a listener that continues the
        // sign-in from there already finds this attempt.
        if (signIn)
            m_lastSignIn = signIn;
        applyEnvelope(reply);
        // The client beside an unreadable sign-in has still been applied; only the caller's result
        // reports the failure.
        if (!signIn)
            finish(failure<SignInAttempt>(clientError(kInvalidResponse, tr("No sign-in came back."))));
        else
            finish({std::nullopt, *signIn});
    });
}

// --- sign-up ---------------------------------------------------------------------------------------

QString IdentityClient::signUpId() const {
    // Same order as signInId(): the client state first, then the last answered attempt.
    if (m_state.signUp)
        return m_state.signUp->id;
    return m_lastSignUp ? m_lastSignUp->id : QString();
}

void IdentityClient::signUp(const QString& emailAddress, const QString& password, QObject* context,
                            Callback<SignUpAttempt> done) {
    auto finish = guarded(context, std::move(done));
    if (!m_transport) {
        failLater<SignUpAttempt>(finish, notConfigured());
        return;
    }
    const QPointer<QObject> guard(context);
    const bool hasContext = context != nullptr;
    withClient([=, this](std::optional<IdentityError> error) {
        if (error) {
            finish(failure<SignUpAttempt>(*error));
            return;
        }
        // As in signIn(), `context` may be used only after this check, and a view that has gone
        // away creates no sign-up.
        if (hasContext && !guard)
            return;
        const QList<QPair<QString, QString>> form{{QStringLiteral("email_address"), emailAddress},
                                                  {QStringLiteral("password"), password}};
        signUpStep(QStringLiteral("/v1/client/sign_ups"), form, context, finish);
    });
}

void IdentityClient::prepareEmailVerification(QObject* context, Callback<SignUpAttempt> done) {
    signUpStep(QStringLiteral("prepare_verification"),
               {{QStringLiteral("strategy"), QStringLiteral("email_code")}}, context, std::move(done));
}

void IdentityClient::attemptEmailVerification(const QString& code, QObject* context,
                                              Callback<SignUpAttempt> done) {
    signUpStep(QStringLiteral("attempt_verification"),
               {{QStringLiteral("strategy"), QStringLiteral("email_code")}, {QStringLiteral("code"), code}},
               context, std::move(done));
}

void IdentityClient::signUpStep(const QString& step, const QList<QPair<QString, QString>>& form,
                                QObject* context, Callback<SignUpAttempt> done) {
    auto finish = guarded(context, std::move(done));
    if (!m_transport) {
        failLater<SignUpAttempt>(finish, notConfigured());
        return;
    }
    QString path = step;
    // Works like signInStep(): a bare action such as "prepare_verification" is placed under the id
    // of the current sign-up, while a full path is used unchanged.
    if (!step.startsWith(u'/')) {
        const QString id = signUpId();
        if (id.isEmpty()) {
            failLater<SignUpAttempt>(finish,
                                     clientError(kNoSignUpInProgress, tr("No sign-up is in progress.")));
            return;
        }
        path = QStringLiteral("/v1/client/sign_ups/%1/%2").arg(segment(id), step);
    }
    send(Method::Post, path, form, [this, finish](const FapiReply& reply) {
        if (reply.error) {
            finish(failure<SignUpAttempt>(*reply.error));
            return;
        }
        auto signUpAttempt = parseSignUp(responseOf(reply));
        // Remembered before the envelope is applied, so that listeners of changed() can already
        // continue this sign-up.
        if (signUpAttempt)
            m_lastSignUp = signUpAttempt;
        applyEnvelope(reply);
        if (!signUpAttempt)
            finish(failure<SignUpAttempt>(clientError(kInvalidResponse, tr("No sign-up came back."))));
        else
            finish({std::nullopt, *signUpAttempt});
    });
}

// --- sessions --------------------------------------------------------------------------------------

void IdentityClient::sessionCall(Method method, const QString& path,
                                 const QList<QPair<QString, QString>>& form, QObject* context, Done done) {
    auto finish = guarded(context, std::move(done));
    if (!m_transport) {
        failLater<Nothing>(finish, notConfigured());
        return;
    }
    send(method, path, form, [this, finish](const FapiReply& reply) {
        // Needs no error check, since applyEnvelope() ignores failed replies. The callback then
        // gets the reply's error, which is empty on success.
        applyEnvelope(reply);
        finish({reply.error, {}});
    });
}

void IdentityClient::setActiveSession(const QString& sessionId, QObject* context, Done done) {
    // The selection is not changed locally; the active session switches when the client in the
    // answer is applied.
    sessionCall(Method::Post, sessionPath(sessionId, "touch"),
                {{QStringLiteral("intent"), QStringLiteral("select_session")}}, context, std::move(done));
}

void IdentityClient::signOutSession(const QString& sessionId, QObject* context, Done done) {
    sessionCall(Method::Post, sessionPath(sessionId, "remove"), {}, context, std::move(done));
}

void IdentityClient::signOutAll(QObject* context, Done done) {
    sessionCall(Method::Delete, QStringLiteral("/v1/client/sessions"), {}, context, std::move(done));
}

// --- profile image ---------------------------------------------------------------------------------

void IdentityClient::uploadProfileImage(const QByteArray& image, const QString& fileName,
                                        const QString& mimeType, QObject* context,
                                        Callback<ProfileImage> done) {
    auto finish = guarded(context, std::move(done));
    // The upload names the active session in its query, so it needs a signed-in session and not
    // just a transport.
    const Session* session = m_transport ? activeSession() : nullptr;
    if (!session) {
        failLater<ProfileImage>(finish, m_transport ? noActiveSession() : notConfigured());
        return;
    }
    // Created without a parent because postMultipart() takes ownership; it must not be deleted
    // here.
    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setHeader(
        QNetworkRequest::ContentDispositionHeader,
        QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(headerSafeFileName(fileName)));
    part.setHeader(QNetworkRequest::ContentTypeHeader, mimeType);
    part.setBody(image);
    multipart->append(part);

    m_transport->postMultipart(
        QStringLiteral("/v1/me/profile_image"), {{QStringLiteral("_clerk_session_id"), session->id}},
        multipart, [this, finish](const FapiReply& reply) {
            if (reply.error) {
                finish(failure<ProfileImage>(*reply.error));
                return;
            }
            // Brings in a client that comes with the answer before the caller is told, so user()
            // is up to date inside the callback.
            applyEnvelope(reply);
            const auto uploaded = parseImage(responseOf(reply));
            if (uploaded)
                finish({std::nullopt, *uploaded});
            else
                finish(failure<ProfileImage>(clientError(kInvalidResponse, tr("No image came back."))));
        });
}

} // namespace identity
