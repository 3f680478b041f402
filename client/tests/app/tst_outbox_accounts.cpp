// The capture outbox and the identity client with two accounts on lumiquill-server and its identity
// stand-in, the server stopped and started again: a kept capture reaches only its owner's account.
#include "app/capture_outbox.h"
#include "app/outbox_session.h"
#include "identity/identity_client.h"
#include "platform/memory_secure_store.h"
#include "service/highlight_rest_service.h"
#include "test_server.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <memory>

using identity::IdentityClient;

namespace {

constexpr int kTimeoutMs = 30000; // Argon2id hashing is slow under sanitizers
const QString kPassword = QStringLiteral("correct horse battery staple");

Json highlightOn(const QString& date, const QString& content) {
    return Json{{"content", content.toStdString()},
                {"createdDate", (date + QStringLiteral("T12:00:00")).toStdString()},
                {"source", nullptr},
                {"comment", nullptr},
                {"tags", Json::array()}};
}

// One account: its e-mail address and a session of its own on another client, to read what it holds.
struct Account {
    QString email;
    std::unique_ptr<IdentityClient> reader;
};

} // namespace

class TestOutboxAccounts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void captureWhileServerDownReachesOnlyItsOwner();
    void captureWhileSignedOutGoesToTheNextUser();

private:
    std::unique_ptr<IdentityClient> startedClient();
    // Signs the device out of every session, then in as `account`, and waits for the outbox run that
    // starts. Each of these is false when it did not finish.
    bool switchTo(const Account& account);
    bool signOut();
    bool retry();
    // The contents of the highlights of `date` in the account, read through the REST API.
    QStringList contentsOf(const Account& account, const QString& date);

    TestServer server_;
    QTemporaryDir outboxDir_;
    std::unique_ptr<IdentityClient> device_;
    std::unique_ptr<HighlightRestClient> highlights_;
    std::unique_ptr<CaptureOutbox> outbox_;
    Account ada_;
    Account bob_;
    QNetworkAccessManager network_;
};

std::unique_ptr<IdentityClient> TestOutboxAccounts::startedClient() {
    auto client =
        std::make_unique<IdentityClient>(server_.publishableKey(), std::make_shared<MemorySecureStore>());
    client->start();
    if (!QTest::qWaitFor([&] { return client->isReady(); }, kTimeoutMs) || client->startError())
        return nullptr;
    return client;
}

void TestOutboxAccounts::initTestCase() {
    LUMIQUILL_START_TEST_SERVER(server_);

    for (Account* account : {&ada_, &bob_}) {
        account->email =
            QStringLiteral("outbox-%1@example.com").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
        account->reader = startedClient();
        QVERIFY(account->reader);
        bool done = false;
        account->reader->signUp(account->email, kPassword, nullptr, [&](const auto&) { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done && account->reader->isSignedIn(), kTimeoutMs);
    }

    device_ = startedClient();
    QVERIFY(device_);
    highlights_ = std::make_unique<HighlightRestClient>(
        RestClient([this]() -> std::optional<QString> { return server_.baseUrl().toString(); }));
    outbox_ = std::make_unique<CaptureOutbox>(outboxDir_.path(), *highlights_, signedInSession(*device_));
    retryOutboxAfterSignIn(*outbox_, *device_);
}

void TestOutboxAccounts::cleanupTestCase() {
    // Without open connections the server stops at once instead of waiting for them to time out.
    outbox_.reset();
    device_.reset();
    ada_.reader.reset();
    bob_.reader.reset();
    network_.clearConnectionCache();
    sharedNetworkAccess().clearConnectionCache();
    server_.stop();
}

bool TestOutboxAccounts::switchTo(const Account& account) {
    if (!signOut())
        return false;
    QSignalSpy finished(outbox_.get(), &CaptureOutbox::retryFinished);
    bool done = false;
    device_->signIn(account.email, kPassword, nullptr, [&](const auto&) { done = true; });
    return QTest::qWaitFor([&] { return done && device_->isSignedIn(); }, kTimeoutMs) &&
           QTest::qWaitFor([&] { return !finished.isEmpty() && !outbox_->isRetrying(); }, kTimeoutMs);
}

bool TestOutboxAccounts::signOut() {
    if (!device_->isSignedIn())
        return true;
    bool done = false;
    device_->signOutAll(nullptr, [&](const auto&) { done = true; });
    return QTest::qWaitFor([&] { return done && !device_->isSignedIn(); }, kTimeoutMs);
}

bool TestOutboxAccounts::retry() {
    QSignalSpy finished(outbox_.get(), &CaptureOutbox::retryFinished);
    outbox_->retryAll();
    return QTest::qWaitFor([&] { return !finished.isEmpty() && !outbox_->isRetrying(); }, kTimeoutMs);
}

QStringList TestOutboxAccounts::contentsOf(const Account& account, const QString& date) {
    QString token;
    bool refreshed = false;
    account.reader->refreshSessionToken(nullptr, [&](const auto& r) {
        token = r.ok() ? r.value : QString();
        refreshed = true;
    });
    if (!QTest::qWaitFor([&] { return refreshed; }, kTimeoutMs) || token.isEmpty())
        return {QStringLiteral("(no session token)")};

    QUrl url = server_.baseUrl();
    url.setPath(QStringLiteral("/api/v1/highlights"));
    url.setQuery(QStringLiteral("date=") + date);
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    std::unique_ptr<QNetworkReply> reply(network_.get(request));
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, kTimeoutMs))
        return {QStringLiteral("(no answer)")};
    const Json list = Json::parse(reply->readAll().toStdString(), nullptr, false);
    if (!list.is_array())
        return {QStringLiteral("(not a list)")};
    QStringList contents;
    for (const Json& highlight : list)
        contents << QString::fromStdString(highlight.value("content", std::string()));
    return contents;
}

void TestOutboxAccounts::captureWhileServerDownReachesOnlyItsOwner() {
    const QString day = QStringLiteral("2024-03-05");
    QVERIFY(switchTo(ada_));
    server_.stop();
    QSignalSpy kept(outbox_.get(), &CaptureOutbox::kept);
    outbox_->add(highlightOn(day, QStringLiteral("Ada's offline capture")));
    QTRY_COMPARE_WITH_TIMEOUT(kept.size(), 1, kTimeoutMs);
    const QString problem = server_.start();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    // Bob signs in on this device with the server back: the run his sign-in starts, and a later one,
    // send nothing of Ada's.
    QVERIFY(switchTo(bob_));
    QVERIFY(retry());
    QCOMPARE(contentsOf(bob_, day), QStringList());
    QCOMPARE(contentsOf(ada_, day), QStringList());
    QCOMPARE(outbox_->pendingEntries().size(), 1);

    QVERIFY(switchTo(ada_));
    QVERIFY(retry());
    QVERIFY(outbox_->pendingEntries().isEmpty());
    QCOMPARE(contentsOf(ada_, day), QStringList{QStringLiteral("Ada's offline capture")});
    QCOMPARE(contentsOf(bob_, day), QStringList());
}

void TestOutboxAccounts::captureWhileSignedOutGoesToTheNextUser() {
    const QString day = QStringLiteral("2024-03-06");
    QVERIFY(signOut());
    QSignalSpy kept(outbox_.get(), &CaptureOutbox::kept);
    outbox_->add(highlightOn(day, QStringLiteral("Nobody's capture")));
    QTRY_COMPARE_WITH_TIMEOUT(kept.size(), 1, kTimeoutMs);

    QVERIFY(switchTo(bob_));
    QVERIFY(outbox_->pendingEntries().isEmpty());
    QCOMPARE(contentsOf(bob_, day), QStringList{QStringLiteral("Nobody's capture")});
    QVERIFY(switchTo(ada_));
    QCOMPARE(contentsOf(ada_, day), QStringList());
}

QTEST_GUILESS_MAIN(TestOutboxAccounts)
#include "tst_outbox_accounts.moc"
