// The identity client's requests and multi-step flows against a scripted Frontend API: what goes on the
// wire, how the client token rotates into the store (and stays out of it until a sign-in completes), and
// the e-mail code steps the stand-in does not use by default.
#include "identity/identity_client.h"
#include "platform/memory_secure_store.h"
#include "scripted_fapi.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>
#include <nlohmann/json.hpp>

using namespace identity;
using json = nlohmann::json;

namespace {

// Upper limit in milliseconds for one wait. The waits here poll, so a passing test leaves as soon
// as its condition holds and only a failing one uses the full ten seconds.
constexpr int kTimeoutMs = 10000;

// A session token that stays fresh for the test's duration, so no background refresh joins the script.
std::string tokenFor(const char* sessionId) {
    // Each part is JSON text in URL-safe Base64 without padding, the form JWT segments take. The
    // third segment is a fixed text and not a computed signature, so these tokens only work with a
    // reader that does not verify them.
    const auto part = [](const json& j) {
        return QByteArray::fromStdString(j.dump())
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
            .toStdString();
    };
    // Both claims come from the current second, so two calls a second apart give different tokens.
    // A test that compares tokens must build the session once and reuse it.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    return part({{"alg", "RS256"}, {"typ", "JWT"}}) + '.' +
           part({{"sid", sessionId}, {"sub", "user_1"}, {"iat", now}, {"exp", now + 3600}}) + ".c2ln";
}

// The user's primary address is a reference: idn_9 has to match an id in email_addresses, or the
// address lookup at the end of the sign-up test finds nothing. The extra pair of braces around the
// address makes it an array holding one object.
json session(const char* id) {
    return {{"object", "session"},
            {"id", id},
            {"status", "active"},
            {"last_active_token", {{"object", "token"}, {"jwt", tokenFor(id)}}},
            {"user",
             {{"id", "user_1"},
              {"primary_email_address_id", "idn_9"},
              {"email_addresses", {{{"id", "idn_9"}, {"email_address", "ada@example.com"}}}}}}};
}

// Builds the whole client state. The default arguments give a client with no sessions and JSON
// null for both attempts. Callers write client({session("sess_1")}), where the braces form an
// array of one session.
json client(json sessions = json::array(), json signIn = nullptr, json signUp = nullptr) {
    // The last session in the array counts as the last active one. With no sessions the id is sent
    // as null and not as an empty string.
    const std::string last = sessions.empty() ? "" : sessions.back().value("id", "");
    return {{"object", "client"},   {"id", "client_1"},
            {"sessions", sessions}, {"last_active_session_id", last.empty() ? json(nullptr) : json(last)},
            {"sign_in", signIn},    {"sign_up", signUp}};
}

// A client-scoped answer: the response object beside the whole client.
ScriptedFapi::Response envelope(const json& response, const json& clientObject,
                                QList<QPair<QByteArray, QByteArray>> headers = {}) {
    // Used for the sign-in and sign-up steps: the response is the attempt, and the state after
    // that step travels beside it under "client". The two must tell the same story, for example a
    // complete attempt together with a client that holds its session.
    return {200, QByteArray::fromStdString(json{{"response", response}, {"client", clientObject}}.dump()),
            std::move(headers)};
}

// The answer of the client endpoints: the client is the response.
ScriptedFapi::Response clientAnswer(const json& clientObject,
                                    QList<QPair<QByteArray, QByteArray>> headers = {}) {
    // The client sits under "response" here and "client" is null, the reverse of what envelope()
    // gives a reader looking for the new state. Headers carry the rotated token when a test needs
    // one.
    return {200, QByteArray::fromStdString(json{{"response", clientObject}, {"client", nullptr}}.dump()),
            std::move(headers)};
}

// Without a created session the id is JSON null. The email_code factor names idn_9, which is the
// value the second-factor test expects back in the prepare request.
json signInObject(const char* status, const char* createdSession = nullptr) {
    return {{"object", "sign_in_attempt"},
            {"id", "sia_1"},
            {"status", status},
            {"identifier", "ada@example.com"},
            {"supported_second_factors", {{{"strategy", "email_code"}, {"email_address_id", "idn_9"}}}},
            {"created_session_id", createdSession ? json(createdSession) : json(nullptr)}};
}

// Completeness follows createdSession and not the status text, so the two arguments must agree:
// "complete" goes with a session id, "missing_requirements" without one. An incomplete attempt
// lists email_address as unverified and has neither a session nor a user id.
json signUpObject(const char* status, const char* createdSession = nullptr) {
    const bool complete = createdSession != nullptr;
    return {{"object", "sign_up_attempt"},
            {"id", "sua_1"},
            {"status", status},
            {"email_address", "ada@example.com"},
            {"unverified_fields", complete ? json::array() : json::array({"email_address"})},
            {"created_session_id", complete ? json(createdSession) : json(nullptr)},
            {"created_user_id", complete ? json("user_1") : json(nullptr)}};
}

// Has to equal the key the client itself stores under, since tests both seed the token and read it
// back through it. The publishable key is part of it, so tokens of different keys do not share an
// entry.
QString tokenKey(const ScriptedFapi& fapi) {
    return QStringLiteral("identity/client_token/") + fapi.publishableKey();
}

// Turns the store's callback into a plain return value by running the event loop until the answer
// arrives. A missing entry and a timeout both return an empty optional; only the warning in the
// log tells them apart.
std::optional<QString> readStore(MemorySecureStore& store, const QString& key) {
    std::optional<QString> value;
    bool done = false;
    store.read(key, [&](std::optional<QString> v) {
        value = std::move(v);
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, kTimeoutMs))
        qWarning("the store did not answer");
    return value;
}

// Holds the latest result of an asynchronous call so that a test can wait for it. The callback
// keeps a pointer to the waiter, so the waiter must stay alive and in place until the call has
// finished.
template <typename T>
struct Waiter {
    std::optional<IdentityResult<T>> result;
    IdentityClient::Callback<T> callback() {
        // Clearing the old result lets one waiter serve several steps. Without it, AWAIT_OK after
        // the second step would see the first step's result and go on before the new answer came.
        result.reset();
        return [this](const IdentityResult<T>& r) { result = r; };
    }
};

// The keyring as the identity client uses it: each write and removal, in order. With `refused`, its first
// write finds no usable keyring (the user refused its prompt) and the values stay in memory from then on.
class RecordingStore : public MemorySecureStore {
public:
    // Turns true with the first recorded touch, whether a write or a removal. The touch is noted
    // before the base class runs, so a completion handler that asks already gets the new answer.
    bool keepsForThisRunOnly() const override { return refused && !touches.isEmpty(); }
    bool refused = false;
    // The value is kept in the record so a test can check which token was written and not merely
    // that a write took place. Reads are not overridden and leave no trace in touches.
    void write(const QString& key, const QString& value, Done done = {}) override {
        touches << QStringLiteral("write ") + value;
        MemorySecureStore::write(key, value, std::move(done));
    }
    void remove(const QString& key, Done done = {}) override {
        touches << QStringLiteral("remove");
        MemorySecureStore::remove(key, std::move(done));
    }
    QStringList touches;
};

// A macro and not a function, because the Qt checks inside it return from the function they stand
// in when they fail. In a helper function that return would leave only the helper, and the test
// would carry on with a missing result.
#define AWAIT_OK(waiter)                                                                                     \
    do {                                                                                                     \
        QTRY_VERIFY_WITH_TIMEOUT((waiter).result.has_value(), kTimeoutMs);                                   \
        QVERIFY2((waiter).result->ok(), qPrintable((waiter).result->error->text()));                         \
    } while (false)

} // namespace

class TestIdentityFlows : public QObject {
    Q_OBJECT

private slots:
    void requestsCarryNativeModeAndRotatedToken();
    void signInWithEmailCodeSecondFactor();
    void signUpWithEmailVerification();
    void callbackSkippedWhenContextIsGone();
    void unusableKeyringKeepsTheSessionForThisRun();

private:
    std::unique_ptr<IdentityClient> startedClient(ScriptedFapi& fapi, std::shared_ptr<SecureStore> store);
};

std::unique_ptr<IdentityClient> TestIdentityFlows::startedClient(ScriptedFapi& fapi,
                                                                 std::shared_ptr<SecureStore> store) {
    // The client shares ownership of the store, so a test that keeps its own pointer can look into
    // the store while the client is running.
    auto c = std::make_unique<IdentityClient>(fapi.publishableKey(), std::move(store));
    c->start();
    // Startup is asynchronous and the scripted first answer arrives through the event loop. A
    // client that never becomes ready comes back as null, which is why each caller checks the
    // pointer before using it.
    if (!QTest::qWaitFor([&] { return c->isReady(); }, kTimeoutMs))
        return nullptr;
    return c;
}

void TestIdentityFlows::requestsCarryNativeModeAndRotatedToken() {
    ScriptedFapi fapi;
    QVERIFY(fapi.listen());
    auto store = std::make_shared<MemorySecureStore>();
    // Seeding a token decides how startup goes: with t1 in the store the script expects GET
    // /v1/client, while the tests with an empty store expect a POST that creates the client.
    store->write(tokenKey(fapi), QStringLiteral("t1"));
    // The answers mix both header forms on purpose of coverage: "Bearer t2" here and a plain "t3"
    // for the sign-in. Either way the bare token must be what is sent next.
    fapi.answer("GET /v1/client", clientAnswer(client(), {{"Authorization", "Bearer t2"}}));
    // One session object, so the token compared below is the one served (its iat is the current second).
    const json signedIn = session("sess_1");
    fapi.answer("POST /v1/client/sign_ins",
                envelope(signInObject("complete", "sess_1"), client({signedIn}), {{"Authorization", "t3"}}));
    fapi.answer("DELETE /v1/client/sessions", clientAnswer(client(), {{"Authorization", "Bearer"}}));

    auto c = startedClient(fapi, store);
    QVERIFY(c && !c->startError());
    Waiter<SignInAttempt> signIn;
    // Plus, ampersand, equals, space and percent all have a meaning in form bodies, so any slip in
    // encoding would change the values read back further down.
    c->signIn(QStringLiteral("a+b@example.com"), QStringLiteral("p&q=r+s %"), nullptr, signIn.callback());
    AWAIT_OK(signIn);
    QVERIFY(c->isSignedIn());
    QCOMPARE(c->lastActiveToken().value_or(QString()),
             QString::fromStdString(signedIn["last_active_token"]["jwt"].get<std::string>()));
    QCOMPARE(readStore(*store, tokenKey(fapi)).value_or(QString()), QStringLiteral("t3"));

    Waiter<Nothing> signOut;
    c->signOutAll(nullptr, signOut.callback());
    AWAIT_OK(signOut);
    QVERIFY(!c->isSignedIn());
    // A bare "Bearer" clears the token, in the store as well.
    QVERIFY(!readStore(*store, tokenKey(fapi)));

    const auto& requests = fapi.requests();
    // The exact count also guards the indexing below and shows that no additional request joined
    // the flow.
    QCOMPARE(requests.size(), 3);
    // Each request carries the token left by the answer before it: t1 from the store, t2 from the
    // startup answer, t3 from the sign-in. They are sent bare, without a "Bearer" prefix.
    const QByteArray expectedTokens[] = {"t1", "t2", "t3"};
    for (int i = 0; i < 3; ++i) {
        const auto& r = requests[i];
        QCOMPARE(r.query.queryItemValue(QStringLiteral("_is_native")), QStringLiteral("1"));
        QVERIFY(!r.query.hasQueryItem(QStringLiteral("__clerk_api_version")));
        QCOMPARE(r.headers.value("clerk-api-version"), QByteArray("2026-05-12"));
        QCOMPARE(r.headers.value("accept"), QByteArray("application/json"));
        QCOMPARE(r.headers.value("authorization"), expectedTokens[i]);
    }
    const auto& signInRequest = requests[1];
    QCOMPARE(signInRequest.headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
    const QUrlQuery form = signInRequest.form();
    QCOMPARE(form.queryItemValue(QStringLiteral("identifier"), QUrl::FullyDecoded),
             QStringLiteral("a+b@example.com"));
    QCOMPARE(form.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded),
             QStringLiteral("p&q=r+s %"));
    QCOMPARE(form.queryItemValue(QStringLiteral("strategy")), QStringLiteral("password"));
}

void TestIdentityFlows::signInWithEmailCodeSecondFactor() {
    ScriptedFapi fapi;
    QVERIFY(fapi.listen());
    fapi.answer("POST /v1/client", clientAnswer(client(), {{"Authorization", "t1"}}));
    // The same pending attempt appears as the response and inside the client. The later calls pass
    // no attempt id, yet their paths contain sia_1, so the client has to take it from the earlier
    // answers.
    const json pending = signInObject("needs_second_factor");
    fapi.answer("POST /v1/client/sign_ins", envelope(pending, client(json::array(), pending)));
    fapi.answer("POST /v1/client/sign_ins/sia_1/prepare_second_factor",
                envelope(pending, client(json::array(), pending)));
    fapi.answer("POST /v1/client/sign_ins/sia_1/attempt_second_factor",
                envelope(signInObject("complete", "sess_1"), client({session("sess_1")})));

    auto c = startedClient(fapi, std::make_shared<MemorySecureStore>());
    QVERIFY(c);
    Waiter<SignInAttempt> step;
    c->signIn(QStringLiteral("ada@example.com"), QStringLiteral("password1"), nullptr, step.callback());
    AWAIT_OK(step);
    QCOMPARE(step.result->value.status, SignInStatus::NeedsSecondFactor);
    // An accepted password alone must not count as signed in while the second factor is open.
    QVERIFY(!c->isSignedIn());

    c->prepareSecondFactor(nullptr, step.callback());
    AWAIT_OK(step);
    c->attemptSecondFactor(QStringLiteral("424242"), nullptr, step.callback());
    AWAIT_OK(step);
    QCOMPARE(step.result->value.status, SignInStatus::Complete);
    QVERIFY(c->isSignedIn());
    QCOMPARE(c->activeSession()->id, QStringLiteral("sess_1"));

    const auto& requests = fapi.requests();
    QCOMPARE(requests.size(), 4);
    // Request 0 creates the client and request 1 starts the sign-in, so the two code steps are at
    // 2 and 3. The address id idn_9 was never passed by the test; it comes from the attempt's
    // supported factors.
    const QUrlQuery prepare = requests[2].form();
    QCOMPARE(prepare.queryItemValue(QStringLiteral("strategy")), QStringLiteral("email_code"));
    QCOMPARE(prepare.queryItemValue(QStringLiteral("email_address_id")), QStringLiteral("idn_9"));
    const QUrlQuery attempt = requests[3].form();
    QCOMPARE(attempt.queryItemValue(QStringLiteral("strategy")), QStringLiteral("email_code"));
    QCOMPARE(attempt.queryItemValue(QStringLiteral("code")), QStringLiteral("424242"));
}

void TestIdentityFlows::signUpWithEmailVerification() {
    ScriptedFapi fapi;
    QVERIFY(fapi.listen());
    fapi.answer("POST /v1/client", clientAnswer(client(), {{"Authorization", "t1"}}));
    const json missing = signUpObject("missing_requirements");
    fapi.answer("POST /v1/client/sign_ups", envelope(missing, client(json::array(), nullptr, missing)));
    fapi.answer("POST /v1/client/sign_ups/sua_1/prepare_verification",
                envelope(missing, client(json::array(), nullptr, missing)));
    fapi.answer("POST /v1/client/sign_ups/sua_1/attempt_verification",
                envelope(signUpObject("complete", "sess_1"), client({session("sess_1")})));

    auto store = std::make_shared<RecordingStore>();
    auto c = startedClient(fapi, store);
    QVERIFY(c);
    Waiter<SignUpAttempt> step;
    c->signUp(QStringLiteral("ada@example.com"), QStringLiteral("password1"), nullptr, step.callback());
    AWAIT_OK(step);
    QCOMPARE(step.result->value.status, SignUpStatus::MissingRequirements);
    QCOMPARE(step.result->value.unverifiedFields, QStringList{QStringLiteral("email_address")});
    QVERIFY(c->client().signUp);

    c->prepareEmailVerification(nullptr, step.callback());
    AWAIT_OK(step);
    // Until the sign-up completes the user is typing into the form: the keyring, which may open a prompt
    // of its own, is left alone although the new client has its token.
    QVERIFY(store->touches.isEmpty());
    c->attemptEmailVerification(QStringLiteral("123456"), nullptr, step.callback());
    AWAIT_OK(step);
    // Completion causes exactly one write. Its value is t1, the token from the very first answer,
    // because none of the sign-up answers carried a newer one.
    QCOMPARE(store->touches, QStringList{QStringLiteral("write t1")});
    QCOMPARE(step.result->value.status, SignUpStatus::Complete);
    QCOMPARE(step.result->value.createdSessionId, QStringLiteral("sess_1"));
    QVERIFY(c->isSignedIn());
    QCOMPARE(c->user()->primaryEmailAddress(), QStringLiteral("ada@example.com"));

    const auto& requests = fapi.requests();
    QCOMPARE(requests.size(), 4);
    const QUrlQuery created = requests[1].form();
    QCOMPARE(created.queryItemValue(QStringLiteral("email_address"), QUrl::FullyDecoded),
             QStringLiteral("ada@example.com"));
    QCOMPARE(requests[2].form().queryItemValue(QStringLiteral("strategy")), QStringLiteral("email_code"));
    QCOMPARE(requests[3].form().queryItemValue(QStringLiteral("code")), QStringLiteral("123456"));
}

void TestIdentityFlows::callbackSkippedWhenContextIsGone() {
    ScriptedFapi fapi;
    QVERIFY(fapi.listen());
    fapi.answer("POST /v1/client", clientAnswer(client(), {{"Authorization", "t1"}}));
    fapi.answer("POST /v1/client/sign_ins",
                envelope(signInObject("complete", "sess_1"), client({session("sess_1")})));
    auto c = startedClient(fapi, std::make_shared<MemorySecureStore>());
    QVERIFY(c);

    bool called = false;
    // The view stands for a screen that closes while its request is running. It is deleted before
    // the event loop runs again, so the answer cannot have been delivered by then.
    auto* view = new QObject;
    c->signIn(QStringLiteral("ada@example.com"), QStringLiteral("password1"), view,
              [&](const IdentityResult<SignInAttempt>&) { called = true; });
    delete view;
    // The state still follows the answer; only the departed view is not called.
    QTRY_VERIFY_WITH_TIMEOUT(c->isSignedIn(), kTimeoutMs);
    QVERIFY(!called);
}

// A refused keyring prompt does not fail the sign-in: the session stays for this run, and the client says
// so once.
void TestIdentityFlows::unusableKeyringKeepsTheSessionForThisRun() {
    ScriptedFapi fapi;
    QVERIFY(fapi.listen());
    fapi.answer("POST /v1/client", clientAnswer(client(), {{"Authorization", "t1"}}));
    fapi.answer("POST /v1/client/sign_ins", envelope(signInObject("complete", "sess_1"),
                                                     client({session("sess_1")}), {{"Authorization", "t2"}}));
    auto store = std::make_shared<RecordingStore>();
    store->refused = true;
    auto c = startedClient(fapi, store);
    QVERIFY(c);
    // The spy is attached after startup and before the sign-in, so it counts only what the sign-in
    // causes. Nothing has touched the store yet, hence the client still reports normal keeping.
    QSignalSpy said(c.get(), &IdentityClient::sessionKeepingChanged);
    QVERIFY(!c->sessionKeptForThisRunOnly());

    Waiter<SignInAttempt> signIn;
    c->signIn(QStringLiteral("ada@example.com"), QStringLiteral("password1"), nullptr, signIn.callback());
    AWAIT_OK(signIn);
    QVERIFY(c->isSignedIn());
    // Waits, because the signal may come after the sign-in callback. The stored value is then t2,
    // since the sign-in answer replaced the t1 given at startup.
    QTRY_COMPARE(said.size(), 1);
    QVERIFY(c->sessionKeptForThisRunOnly());
    QCOMPARE(readStore(*store, tokenKey(fapi)).value_or(QString()), QStringLiteral("t2"));
}

// Runs the tests with a core application only: the event loop that timers and sockets need is
// there, but no display is required.
QTEST_GUILESS_MAIN(TestIdentityFlows)
#include "tst_identity_flows.moc"
