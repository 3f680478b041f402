// The identity client against lumiquill-server's identity stand-in, over real HTTP on loopback.
#include "identity/client_state.h"
#include "identity/identity_client.h"
#include "platform/memory_secure_store.h"
#include "test_server.h"

#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>
#include <memory>
#include <nlohmann/json.hpp>

using namespace identity;

namespace {

constexpr int kTimeoutMs = 30000; // Argon2id hashing is slow under sanitizers

// Holds the outcome of one asynchronous call so that a test can wait for it. The callback keeps a
// pointer to the waiter, which therefore must stay in place until the call has finished.
template <typename T>
struct Waiter {
    std::optional<IdentityResult<T>> result;

    // Clears an earlier outcome first, or a reused waiter would look finished before the new call
    // has answered.
    IdentityClient::Callback<T> callback() {
        result.reset();
        return [this](const IdentityResult<T>& r) { result = r; };
    }
    QString errorText() const {
        return result && result->error ? result->error->code + QStringLiteral(": ") + result->error->text()
                                       : QString();
    }
};

// Waits for the operation and fails the test when it failed.
#define AWAIT_OK(waiter)                                                                                     \
    do {                                                                                                     \
        QTRY_VERIFY_WITH_TIMEOUT((waiter).result.has_value(), kTimeoutMs);                                   \
        QVERIFY2((waiter).result->ok(), qPrintable((waiter).errorText()));                                   \
    } while (false)

// The tests share one server, where a fixed address would be taken after its first sign-up. Twelve
// hex digits of a random UUID keep the addresses apart, also between rows of one table.
QString uniqueEmail(const char* who) {
    return QStringLiteral("%1-%2@example.com")
        .arg(QLatin1String(who), QUuid::createUuid().toString(QUuid::Id128).left(12));
}

const QString kPassword = QStringLiteral("correct horse battery staple");

// The "sub" claim of a session token, read without checking it.
QString subjectOf(const QString& jwt) {
    // A signed token has three parts separated by dots: header, claims and signature. Only the
    // middle one is read here.
    const QList<QByteArray> parts = jwt.toLatin1().split('.');
    if (parts.size() != 3)
        return {};
    // Tokens use the URL alphabet of Base64, with "-" and "_" in place of "+" and "/".
    const QByteArray payload = QByteArray::fromBase64(parts[1], QByteArray::Base64UrlEncoding);
    // The last argument turns exceptions off. Broken JSON then gives a discarded value, which is
    // not an object, and the result is an empty string that matches no user id.
    const auto claims = nlohmann::json::parse(payload.begin(), payload.end(), nullptr, false);
    return claims.is_object() ? QString::fromStdString(claims.value("sub", "")) : QString();
}

} // namespace

// Runs the client through whole account flows. One server serves the full run, while each test
// makes its own clients and accounts, so tests do not depend on what others left behind. State
// passes between two clients only where a test hands both the same store.
class TestIdentityEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void signUpSignOutSignIn();
    void serviceErrorsSurface_data();
    void serviceErrorsSurface();
    void tokenRefreshedBeforeExpiry_data();
    void tokenRefreshedBeforeExpiry();
    void twoSessionsAndSignOut();
    void clientTokenSurvivesRestart();
    void unknownClientTokenStartsAfresh();
    void profileImageUploadedAndServed();

private:
    // Returns a client that has finished starting, or null if it did not become ready in time.
    // Without a store it gets an empty one of its own, like a new device; passing the same store
    // twice imitates a restart.
    std::unique_ptr<IdentityClient> startedClient(std::shared_ptr<SecureStore> store = {},
                                                  RefreshTiming timing = {});
    void signUp(IdentityClient& client, const QString& email);

    TestServer m_server;
};

// Qt Test runs this once before the other slots and skips them if it fails.
void TestIdentityEndToEnd::initTestCase() {
    LUMIQUILL_START_TEST_SERVER(m_server);
}

std::unique_ptr<IdentityClient> TestIdentityEndToEnd::startedClient(std::shared_ptr<SecureStore> store,
                                                                    RefreshTiming timing) {
    if (!store)
        store = std::make_shared<MemorySecureStore>();
    auto client = std::make_unique<IdentityClient>(m_server.publishableKey(), std::move(store), timing);
    client->start();
    // Waits with the event loop running, since start() finishes asynchronously.
    if (!QTest::qWaitFor([&] { return client->isReady(); }, kTimeoutMs))
        return nullptr;
    // A client can be ready and still carry a start error. It is returned all the same, and tests
    // that need a clean start check startError() themselves.
    if (client->startError())
        qWarning().noquote() << "start failed:" << client->startError()->text();
    return client;
}

// Signs up `email` with kPassword; the stand-in runs without e-mail verification, so this completes.
void TestIdentityEndToEnd::signUp(IdentityClient& client, const QString& email) {
    Waiter<SignUpAttempt> signUp;
    client.signUp(email, kPassword, nullptr, signUp.callback());
    AWAIT_OK(signUp);
    QCOMPARE(signUp.result->value.status, SignUpStatus::Complete);
    QVERIFY(!signUp.result->value.createdSessionId.isEmpty());
    QVERIFY(client.isSignedIn());
    // Signing up also signs in: the session it created must be the active one.
    QCOMPARE(client.activeSession()->id, signUp.result->value.createdSessionId);
}

void TestIdentityEndToEnd::signUpSignOutSignIn() {
    auto client = startedClient();
    QVERIFY(client && !client->startError());
    QVERIFY(!client->isSignedIn());
    // Attached after the start, so it counts only changes that come from the steps below.
    QSignalSpy changed(client.get(), &IdentityClient::changed);

    const QString email = uniqueEmail("ada");
    signUp(*client, email);
    QVERIFY(changed.count() > 0);
    const User* user = client->user();
    QVERIFY(user);
    QCOMPARE(user->primaryEmailAddress(), email);
    // Copied out of the client's user, so that it can be compared after signing out and back in.
    const QString userId = user->id;
    QVERIFY(client->lastActiveToken());
    // Ties the token to the account: its subject must be the id of the user the client shows.
    QCOMPARE(subjectOf(*client->lastActiveToken()), userId);

    Waiter<Nothing> signOut;
    client->signOutAll(nullptr, signOut.callback());
    AWAIT_OK(signOut);
    QVERIFY(!client->isSignedIn());
    QVERIFY(!client->lastActiveToken());

    Waiter<SignInAttempt> signIn;
    client->signIn(email, kPassword, nullptr, signIn.callback());
    AWAIT_OK(signIn);
    QCOMPARE(signIn.result->value.status, SignInStatus::Complete);
    QVERIFY(client->isSignedIn());
    QCOMPARE(client->activeSession()->id, signIn.result->value.createdSessionId);
    // Signing in again must lead to the same account, though the session may be a different one.
    QCOMPARE(client->user()->id, userId);
    QCOMPARE(subjectOf(client->lastActiveToken().value_or(QString())), userId);
}

// Each row leads to one refusal. The last column is the field the service blames, which differs
// between the flows: an unknown address is reported as "identifier" when signing in, a taken one
// as "email_address" when signing up.
void TestIdentityEndToEnd::serviceErrorsSurface_data() {
    QTest::addColumn<bool>("isSignUp");
    QTest::addColumn<bool>("knownEmail");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("param");

    QTest::newRow("wrong password") << false << true << "wrong password!"
                                    << "form_password_incorrect"
                                    << "password";
    QTest::newRow("unknown e-mail") << false << false << kPassword << "form_identifier_not_found"
                                    << "identifier";
    QTest::newRow("e-mail taken") << true << true << kPassword << "form_identifier_exists"
                                  << "email_address";
    // The address is new in this row, so the password is the only thing left to refuse.
    QTest::newRow("short password") << true << false << "short"
                                    << "form_password_length_too_short"
                                    << "password";
}

void TestIdentityEndToEnd::serviceErrorsSurface() {
    QFETCH(bool, isSignUp);
    QFETCH(bool, knownEmail);
    QFETCH(QString, password);
    QFETCH(QString, code);
    QFETCH(QString, param);

    const QString email = uniqueEmail("err");
    // The account is made by a separate client. The one under test is therefore signed out when it
    // tries, and the last check can show that the failure did not sign it in.
    if (knownEmail) {
        auto owner = startedClient();
        QVERIFY(owner);
        signUp(*owner, email);
    }
    auto client = startedClient();
    QVERIFY(client);
    std::optional<IdentityError> error;
    // Kept apart from the error, because a call that succeeds leaves the error empty and would
    // otherwise look unfinished.
    bool done = false;
    if (isSignUp)
        client->signUp(email, password, nullptr, [&](const IdentityResult<SignUpAttempt>& r) {
            error = r.error;
            done = true;
        });
    else
        client->signIn(email, password, nullptr, [&](const IdentityResult<SignInAttempt>& r) {
            error = r.error;
            done = true;
        });
    QTRY_VERIFY_WITH_TIMEOUT(done, kTimeoutMs);
    QVERIFY(error);
    QCOMPARE(error->code, code);
    QCOMPARE(error->paramName, param);
    // The refusal must come from the service as a 4xx status; a connection failure or a server
    // fault does not pass.
    QVERIFY(error->httpStatus >= 400 && error->httpStatus < 500);
    // The text has to be a message for the user, not a generic line about the HTTP status.
    QVERIFY2(!error->text().isEmpty() && !error->text().contains(u"status"), qPrintable(error->text()));
    QVERIFY(!client->isSignedIn());
}

void TestIdentityEndToEnd::tokenRefreshedBeforeExpiry_data() {
    QTest::addColumn<qint64>("periodMs");
    QTest::addColumn<qint64>("marginMs");

    // Tokens live 60 s: a short period refreshes on the timer; a margin close to the lifetime makes
    // every fresh token "about to expire" within a couple of seconds.
    QTest::newRow("on the period") << qint64(200) << qint64(10'000);
    // The period of 600 s is far beyond the timeout, so only the margin can cause a refresh: 60 -
    // 58.5 leaves about 1.5 s before a new token counts as near its end.
    QTest::newRow("near expiry") << qint64(600'000) << qint64(58'500);
}

void TestIdentityEndToEnd::tokenRefreshedBeforeExpiry() {
    QFETCH(qint64, periodMs);
    QFETCH(qint64, marginMs);
    auto client = startedClient({}, RefreshTiming{periodMs, marginMs, 200});
    QVERIFY(client);
    QSignalSpy refreshed(client.get(), &IdentityClient::sessionTokenRefreshed);
    QSignalSpy changed(client.get(), &IdentityClient::changed);
    signUp(*client, uniqueEmail("refresh"));
    // Taken once the sign-up is done, so that changes caused by it are not blamed on the
    // refreshes.
    const int changesAfterSignUp = changed.count();
    const QString userId = client->user()->id;

    // Two refreshes show that the next one is scheduled after the first, not just that one took
    // place.
    QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() >= 2, kTimeoutMs);
    const auto token = client->lastActiveToken();
    QVERIFY(token);
    QCOMPARE(subjectOf(*token), userId);
    // A background refresh does not rebuild the views.
    QCOMPARE(changed.count(), changesAfterSignUp);

    // Signed out, the refresh stops.
    Waiter<Nothing> signOut;
    client->signOutAll(nullptr, signOut.callback());
    AWAIT_OK(signOut);
    const int refreshesAtSignOut = refreshed.count();
    // Waits long enough for a refresh that was still running to show up: 3 x 200 = 600 ms in the
    // first row, and 3 x 2000 = 6000 ms in the second, where the cap replaces the 600 s period and
    // 6 s is still well past the 1.5 s to near expiry.
    QTest::qWait(int(std::min<qint64>(periodMs, 2000)) * 3);
    QCOMPARE(refreshed.count(), refreshesAtSignOut);
}

void TestIdentityEndToEnd::twoSessionsAndSignOut() {
    auto client = startedClient();
    QVERIFY(client);
    const QString firstEmail = uniqueEmail("first");
    signUp(*client, firstEmail);
    const QString firstSession = client->activeSession()->id;
    const QString secondEmail = uniqueEmail("second");
    // Signing up while signed in adds a session beside the first one instead of replacing it.
    signUp(*client, secondEmail);
    const QString secondSession = client->activeSession()->id;

    // The newest session is the last active one.
    QVERIFY(firstSession != secondSession);
    QCOMPARE(client->sessions().size(), 2);
    QCOMPARE(client->client().lastActiveSessionId, secondSession);
    QCOMPARE(client->user()->primaryEmailAddress(), secondEmail);

    Waiter<Nothing> touch;
    // Switches back to the older session, so the active one is no longer simply the newest.
    client->setActiveSession(firstSession, nullptr, touch.callback());
    AWAIT_OK(touch);
    QCOMPARE(client->activeSession()->id, firstSession);
    QCOMPARE(client->user()->primaryEmailAddress(), firstEmail);
    // The token must follow the switch; one left from the second session would carry the other
    // user's id.
    QCOMPARE(subjectOf(client->lastActiveToken().value_or(QString())), client->user()->id);

    // Signing out of the active session leaves the other one signed in and active.
    Waiter<Nothing> remove;
    client->signOutSession(firstSession, nullptr, remove.callback());
    AWAIT_OK(remove);
    QVERIFY(client->isSignedIn());
    QCOMPARE(client->activeSession()->id, secondSession);
    QCOMPARE(client->user()->primaryEmailAddress(), secondEmail);

    Waiter<Nothing> signOutAll;
    client->signOutAll(nullptr, signOutAll.callback());
    AWAIT_OK(signOutAll);
    QVERIFY(!client->isSignedIn());
    QVERIFY(!client->activeSession());
    // With no session left there must be no token either, so none can be sent after signing out.
    QVERIFY(!client->lastActiveToken());
}

void TestIdentityEndToEnd::clientTokenSurvivesRestart() {
    const auto store = std::make_shared<MemorySecureStore>();
    QString sessionId;
    QString userId;
    {
        // The first client is destroyed at the end of this block, before the second starts. Only
        // the store can carry the sign-in across, and the ids are copied out for the comparison.
        auto first = startedClient(store);
        QVERIFY(first);
        signUp(*first, uniqueEmail("restart"));
        sessionId = first->activeSession()->id;
        userId = first->user()->id;
    }
    auto second = startedClient(store);
    QVERIFY(second && !second->startError());
    QVERIFY(second->isSignedIn());
    // The same session is resumed; a new sign-in would have another session id.
    QCOMPARE(second->activeSession()->id, sessionId);
    QCOMPARE(second->user()->id, userId);

    // Another device (another store) does not share the sign-in.
    auto stranger = startedClient();
    QVERIFY(stranger);
    QVERIFY(!stranger->isSignedIn());
}

void TestIdentityEndToEnd::unknownClientTokenStartsAfresh() {
    const auto store = std::make_shared<MemorySecureStore>();
    // Must be the name under which the client looks up its token, or the planted value would not
    // be read. It contains the publishable key.
    const QString key = QStringLiteral("identity/client_token/") + m_server.publishableKey();
    // Written before the client exists, because the token is needed when it starts.
    store->write(key, QStringLiteral("not-a-known-client-token"));
    auto client = startedClient(store);
    QVERIFY(client);
    // A token the service does not know is no start error: the client begins again, signed out.
    QVERIFY2(!client->startError(),
             qPrintable(client->startError() ? client->startError()->text() : QString()));
    QVERIFY(!client->isSignedIn());

    // Reads the store as it is at the moment of the call, so the same helper serves before and
    // after the sign-up. The value comes through a callback, hence the wait.
    const auto storedToken = [&] {
        std::optional<QString> stored;
        bool read = false;
        store->read(key, [&](std::optional<QString> value) {
            stored = value;
            read = true;
        });
        (void)QTest::qWaitFor([&] { return read; }, 5000);
        return stored;
    };
    // The unknown token is dropped, and the new signed-out client keeps nothing in the keyring.
    QCOMPARE(storedToken(), std::optional<QString>());

    // The new client works: signing up on it succeeds, and its token is kept from then on.
    signUp(*client, uniqueEmail("afresh"));
    const std::optional<QString> kept = storedToken();
    QVERIFY(kept);
    // The kept token must be a new one, not the planted text written back.
    QVERIFY(*kept != u"not-a-known-client-token");
}

void TestIdentityEndToEnd::profileImageUploadedAndServed() {
    auto client = startedClient();
    QVERIFY(client);
    signUp(*client, uniqueEmail("avatar"));

    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray png;
    // Writes straight into png, so the array holds the encoded file once the picture is saved.
    QBuffer buffer(&png);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QVERIFY(picture.save(&buffer, "PNG"));

    Waiter<ProfileImage> upload;
    client->uploadProfileImage(png, QStringLiteral("avatar.png"), QStringLiteral("image/png"), nullptr,
                               upload.callback());
    AWAIT_OK(upload);
    QVERIFY(!upload.result->value.publicUrl.isEmpty());
    // Fetched after the upload, since the client's own user must already show the image without a
    // restart.
    const User* user = client->user();
    QVERIFY(user && user->hasImage);
    QVERIFY(!user->imageUrl.isEmpty());

    QNetworkAccessManager network;
    // Declared after the manager and so destroyed before it. The manager is the reply's parent and
    // would otherwise delete it first, leaving this pointer to delete it again.
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(user->imageUrl))));
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), kTimeoutMs);
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    // Compares the bytes, not the pictures: the file must come back exactly as it was sent,
    // without being encoded again.
    QCOMPARE(reply->readAll(), png);
}

// QImage works without a GUI application, so a QCoreApplication is enough even for the image test.
QTEST_GUILESS_MAIN(TestIdentityEndToEnd)
#include "tst_identity_e2e.moc"
