/*
 * Drives a CaptureOutbox against a loopback HTTP server and checks which captures are posted, kept
 * on disk or moved aside, and with whose token. A test builds an OutboxFixture whose handler
 * answers with the current status and whose session callback returns the current user, so a test
 * steers the next request by assigning those members. Outcomes arrive as signals while the event
 * loop runs, so a spy has to exist before the call whose signal it counts. The outbox folder
 * carries the state from one run to the next, and tests also write entries into it directly.
 */
#include "app/capture_outbox.h"
#include "fake_http_server.h"
#include "service/highlight_rest_service.h"
#include "stdout_capture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

namespace {

// Expected bodies and hand-written entries both come from dump() of this one value, so byte
// comparisons don't depend on the spacing or key order typed here.
const Json kBody = Json::parse(R"({"content":"Kept","createdDate":"2024-03-05T12:00:00","source":null,)"
                               R"("comment":null,"tags":[]})");

using SignedIn = CaptureOutbox::SignedIn;
// The first member is what an entry file holds as its owner, the second what a request carries
// after "Bearer ".
const SignedIn kAda{QStringLiteral("user_ada"), QStringLiteral("jwt-ada")};
const SignedIn kBob{QStringLiteral("user_bob"), QStringLiteral("jwt-bob")};
const SignedIn kCyd{QStringLiteral("user_cyd"), QStringLiteral("jwt-cyd")};

// The permission bits of `path` in octal, as chmod takes them.
QString modeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("missing");
    // The mask drops the file type bits: a folder with st_mode 040700 gives "700", a regular file
    // with 0100600 gives "600".
    return QString::number(info.st_mode & 0777, 8);
}

// An outbox in a temporary folder posting to a loopback server that the test can take down.
struct OutboxFixture {
    FakeHttpServer server;
    // Kept apart from the server because the client's address and a later listen(port) must name
    // the same port after the server was closed.
    quint16 port = 0;
    QTemporaryDir dir;
    std::optional<SignedIn> session = kAda;
    // Runs while a post is still unanswered, which lets a test change the session in the middle of
    // a run.
    std::function<void()> onRequest;
    std::unique_ptr<HighlightRestClient> highlights;
    // Built on *highlights and a callback that reads session; being declared after both, it is
    // destroyed before them.
    std::unique_ptr<CaptureOutbox> outbox;
    int status = 201;
    // Gets one number per request: how many entries were pending when that request arrived.
    QList<int> entriesOnDiskAtRequest;

    OutboxFixture() {
        server.listen();
        port = server.port();
        // The lambda uses outbox, which is assigned further down. That works because no request
        // can come in before the outbox exists to send one.
        server.setHandler([this](const RecordedRequest&) {
            entriesOnDiskAtRequest << outbox->pendingEntries().size();
            if (onRequest)
                onRequest();
            return FakeResponse::json(status, status == 201 ? "{}" : R"({"error":{"message":"no"}})");
        });
        highlights = std::make_unique<HighlightRestClient>(RestClient(
            [this]() -> std::optional<QString> { return QStringLiteral("http://127.0.0.1:%1").arg(port); }));
        outbox = std::make_unique<CaptureOutbox>(dir.path(), *highlights, [this] { return session; });
    }

    // Counts requests that arrived, whatever their answer, so a refused post counts and an attempt
    // against the closed server does not.
    int posts() const { return int(server.requests().size()); }
    QByteArray bearerOf(int request) const { return server.requests().at(request).header("Authorization"); }
    // Puts a file into the folder without going through add(), for contents that add() would not
    // produce with the current session.
    void write(const QString& entry, const QByteArray& content) {
        QFile file(dir.filePath(entry));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // Runs the outbox once and waits for the run to end.
    void retry() {
        QSignalSpy finished(outbox.get(), &CaptureOutbox::retryFinished);
        outbox->retryAll();
        QTRY_COMPARE(finished.size(), 1);
    }
};

} // namespace

class TestCaptureOutbox : public QObject {
    Q_OBJECT

private slots:
    void deliveredCaptureLeavesNothingBehind();
    void serverDownKeepsTheCaptureUntilItIsBack();
    void transientRefusalsKeepTheCapture_data();
    void transientRefusalsKeepTheCapture();
    void finalRefusalsAreMovedAside_data();
    void finalRefusalsAreMovedAside();
    void withoutSessionPostsInvalidOnceAndRetriesNothing();
    void noSecondPostWhileOneIsInFlight();
    void timerRetries();
    void unreadableEntryIsMovedAside();
    void entryGoesOnlyToItsOwner_data();
    void entryGoesOnlyToItsOwner();
    void entryWithoutOwnerStaysWithTheFirstUserItIsPostedFor();
    void userSwitchDuringARunLeavesTheRestForTheirOwner();
    void foldersAndEntriesAreTheUsersOnly();
};

void TestCaptureOutbox::deliveredCaptureLeavesNothingBehind() {
    OutboxFixture f;
    QSignalSpy delivered(f.outbox.get(), &CaptureOutbox::delivered);
    // The returned name is the entry's file name in the folder; other tests use it to find the
    // file again.
    const QString entry = f.outbox->add(kBody);
    QVERIFY(!entry.isEmpty());
    QTRY_COMPARE(delivered.size(), 1);
    QCOMPARE(f.entriesOnDiskAtRequest, QList<int>{1}); // written before the post went out
    QCOMPARE(f.server.requests().first().body, QByteArray::fromStdString(kBody.dump()));
    QVERIFY(f.outbox->pendingEntries().isEmpty());
}

void TestCaptureOutbox::serverDownKeepsTheCaptureUntilItIsBack() {
    OutboxFixture f;
    f.server.close();
    QSignalSpy kept(f.outbox.get(), &CaptureOutbox::kept);
    QSignalSpy delivered(f.outbox.get(), &CaptureOutbox::delivered);
    f.outbox->add(kBody);
    QTRY_COMPARE(kept.size(), 1);
    QCOMPARE(f.outbox->pendingEntries().size(), 1);

    // The same port again, since the client still posts to the old address.
    QVERIFY(f.server.listen(f.port));
    QSignalSpy finished(f.outbox.get(), &CaptureOutbox::retryFinished);
    f.outbox->retryAll();
    QTRY_COMPARE(finished.size(), 1);
    // This spy has been listening since before the first attempt, so 1 also shows that the failed
    // attempt was not reported as delivered.
    QCOMPARE(delivered.size(), 1);
    QCOMPARE(f.posts(), 1);
    QVERIFY(f.outbox->pendingEntries().isEmpty());

    f.outbox->retryAll(); // nothing left: no second post
    // A run that finds no entries still reports its end; otherwise this wait would time out.
    QTRY_COMPARE(finished.size(), 2);
    QCOMPARE(f.posts(), 1);
}

// Answers after which a later attempt may succeed, so the entry has to stay pending.
void TestCaptureOutbox::transientRefusalsKeepTheCapture_data() {
    QTest::addColumn<int>("status");
    QTest::newRow("401 session expired") << 401;
    QTest::newRow("429 over the daily limit") << 429;
    QTest::newRow("500") << 500;
    QTest::newRow("503") << 503;
}

void TestCaptureOutbox::transientRefusalsKeepTheCapture() {
    QFETCH(int, status);
    OutboxFixture f;
    f.status = status;
    QSignalSpy kept(f.outbox.get(), &CaptureOutbox::kept);
    f.outbox->add(kBody);
    QTRY_COMPARE(kept.size(), 1);
    QCOMPARE(f.outbox->pendingEntries().size(), 1);
    QVERIFY(f.outbox->rejectedEntries().isEmpty());

    f.status = 201;
    QSignalSpy delivered(f.outbox.get(), &CaptureOutbox::delivered);
    f.outbox->retryAll();
    QTRY_COMPARE(delivered.size(), 1);
    // The retry is rebuilt from the file on disk and must match the first post byte for byte.
    QCOMPARE(f.server.requests().last().body, f.server.requests().first().body);
    QVERIFY(f.outbox->pendingEntries().isEmpty());
}

void TestCaptureOutbox::finalRefusalsAreMovedAside_data() {
    QTest::addColumn<int>("status");
    QTest::newRow("400") << 400;
    QTest::newRow("413") << 413;
}

// A final refusal moves the entry, under its own name, to the "rejected" subfolder and puts a text
// file with the reason beside it.
void TestCaptureOutbox::finalRefusalsAreMovedAside() {
    QFETCH(int, status);
    OutboxFixture f;
    f.status = status;
    // Has to be in place before add(), because the message is printed when the refusal arrives.
    StdoutCapture out;
    QSignalSpy rejected(f.outbox.get(), &CaptureOutbox::rejected);
    const QString entry = f.outbox->add(kBody);
    QTRY_COMPARE(rejected.size(), 1);
    QVERIFY(f.outbox->pendingEntries().isEmpty());
    QCOMPARE(f.outbox->rejectedEntries(), QStringList{entry});

    QString reasonName = entry;
    // For example, 20240101T000000000-x.json has its reason in 20240101T000000000-x.reason.txt.
    reasonName.replace(QStringLiteral(".json"), QStringLiteral(".reason.txt"));
    QFile reason(QDir(f.dir.filePath(QStringLiteral("rejected"))).filePath(reasonName));
    QVERIFY(reason.open(QIODevice::ReadOnly));
    QVERIFY(reason.readAll().startsWith("Exception: "));
    QVERIFY(out.text().contains("Capture refused by the server"));

    f.outbox->retryAll(); // refused captures are not sent again
    // Nothing is expected to happen, so there is no signal to wait for; the pause gives an
    // unwanted post time to reach the server.
    QTest::qWait(50);
    QCOMPARE(f.posts(), 1);
}

// Without a session add() still posts once, with the token "invalid", and the 401 keeps the entry.
// A retry without a session sends nothing, so the count stays at 1 and the entry stays pending.
void TestCaptureOutbox::withoutSessionPostsInvalidOnceAndRetriesNothing() {
    OutboxFixture f;
    f.session.reset();
    f.status = 401;
    QSignalSpy kept(f.outbox.get(), &CaptureOutbox::kept);
    f.outbox->add(kBody);
    QTRY_COMPARE(kept.size(), 1);
    QCOMPARE(f.server.requests().first().header("Authorization"), QByteArray("Bearer invalid"));

    f.outbox->retryAll();
    QTest::qWait(50);
    QCOMPARE(f.posts(), 1);
    QCOMPARE(f.outbox->pendingEntries().size(), 1);
}

// The three calls follow each other without the event loop running in between, so the post from
// add() is still unanswered when both retries are asked for. Two runs end, yet the server sees a
// single post.
void TestCaptureOutbox::noSecondPostWhileOneIsInFlight() {
    OutboxFixture f;
    QSignalSpy delivered(f.outbox.get(), &CaptureOutbox::delivered);
    QSignalSpy finished(f.outbox.get(), &CaptureOutbox::retryFinished);
    f.outbox->add(kBody);
    f.outbox->retryAll();
    f.outbox->retryAll(); // asked during a run: one more run afterwards
    QTRY_COMPARE(delivered.size(), 1);
    QTRY_COMPARE(finished.size(), 2);
    QCOMPARE(f.posts(), 1);
}

void TestCaptureOutbox::timerRetries() {
    OutboxFixture f;
    f.server.close();
    QSignalSpy kept(f.outbox.get(), &CaptureOutbox::kept);
    f.outbox->add(kBody);
    QTRY_COMPARE(kept.size(), 1);
    QVERIFY(f.server.listen(f.port));
    // Nobody calls retryAll() here: the 20 ms timer alone has to deliver the entry. Ticks that
    // fall while its post is out must not send it again, hence the count of 1 below.
    f.outbox->setRetryInterval(20);
    QTRY_VERIFY(f.outbox->pendingEntries().isEmpty());
    f.outbox->setRetryInterval(0);
    QCOMPARE(f.posts(), 1);
}

void TestCaptureOutbox::unreadableEntryIsMovedAside() {
    OutboxFixture f;
    QFile broken(f.dir.filePath(QStringLiteral("20240101T000000000-x.json")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("{not json");
    // Flushes the text to disk before the run reads it; the QFile itself lives until the end of
    // the test.
    broken.close();
    StdoutCapture out;
    QSignalSpy finished(f.outbox.get(), &CaptureOutbox::retryFinished);
    f.outbox->retryAll();
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(f.posts(), 0);
    QCOMPARE(f.outbox->rejectedEntries().size(), 1);
}

// Bob is signed in for every row. An entry with a null owner, or a bare highlight without the
// wrapper, goes out with his token; Ada's stays pending, and an owner that is not a string is
// moved aside.
void TestCaptureOutbox::entryGoesOnlyToItsOwner_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("postedWith"); // empty: not posted
    QTest::addColumn<bool>("setAside");

    const QByteArray body = QByteArray::fromStdString(kBody.dump());
    QTest::newRow("the owner's session")
        << R"({"owner":"user_bob","highlight":)" + body + "}" << QByteArray("Bearer jwt-bob") << false;
    QTest::newRow("another user's session")
        << R"({"owner":"user_ada","highlight":)" + body + "}" << QByteArray() << false;
    QTest::newRow("captured signed out")
        << R"({"owner":null,"highlight":)" + body + "}" << QByteArray("Bearer jwt-bob") << false;
    QTest::newRow("kept by an older version") << body << QByteArray("Bearer jwt-bob") << false;
    QTest::newRow("owner not a user id") << R"({"owner":7,"highlight":)" + body + "}" << QByteArray() << true;
}

void TestCaptureOutbox::entryGoesOnlyToItsOwner() {
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, postedWith);
    QFETCH(bool, setAside);
    OutboxFixture f;
    f.session = kBob;
    f.write(QStringLiteral("20240305T120000000-a.json"), content);
    f.retry();
    if (postedWith.isEmpty()) {
        QCOMPARE(f.posts(), 0);
    } else {
        QCOMPARE(f.posts(), 1);
        QCOMPARE(f.bearerOf(0), postedWith);
        // The server gets the highlight alone, without the owner wrapper around it in the file.
        QCOMPARE(f.server.requests().first().body, QByteArray::fromStdString(kBody.dump()));
    }
    // Ada's row expects 1 pending and 0 rejected, the row with owner 7 expects 0 and 1, and a
    // posted row leaves 0 and 0.
    QCOMPARE(f.outbox->pendingEntries().size(), postedWith.isEmpty() && !setAside ? 1 : 0);
    QCOMPARE(f.outbox->rejectedEntries().size(), setAside ? 1 : 0);
}

// The first post made under a session ties an ownerless entry to that user. Posts by step: signed
// out 1, Bob with 503 makes 2, Cyd's run adds none, Bob again makes 3. Offering it to Cyd could
// store the same capture in two accounts.
void TestCaptureOutbox::entryWithoutOwnerStaysWithTheFirstUserItIsPostedFor() {
    OutboxFixture f;
    f.session.reset();
    f.status = 401;
    QSignalSpy kept(f.outbox.get(), &CaptureOutbox::kept);
    f.outbox->add(kBody); // nobody signed in
    QTRY_COMPARE(kept.size(), 1);

    f.session = kBob; // the post for Bob fails: it may still have arrived in his account
    f.status = 503;
    f.retry();
    QCOMPARE(f.posts(), 2);
    f.status = 201;
    f.session = kCyd;
    f.retry();
    QCOMPARE(f.posts(), 2);
    f.session = kBob;
    f.retry();
    QCOMPARE(f.posts(), 3);
    QCOMPARE(f.bearerOf(2), QByteArray("Bearer jwt-bob"));
    QVERIFY(f.outbox->pendingEntries().isEmpty());
}

// The session is looked up again for the second entry of the run. It is Bob's by then, so Ada's
// second entry stays pending until she is back.
void TestCaptureOutbox::userSwitchDuringARunLeavesTheRestForTheirOwner() {
    OutboxFixture f;
    f.server.close();
    QSignalSpy kept(f.outbox.get(), &CaptureOutbox::kept);
    f.outbox->add(kBody);
    f.outbox->add(kBody);
    QTRY_COMPARE(kept.size(), 2);

    QVERIFY(f.server.listen(f.port));
    f.onRequest = [&f] { f.session = kBob; }; // Ada signs out and Bob in while her first post is out
    f.retry();
    QCOMPARE(f.posts(), 1);
    QCOMPARE(f.bearerOf(0), QByteArray("Bearer jwt-ada"));
    QCOMPARE(f.outbox->pendingEntries().size(), 1);

    // Without this the next request would sign Bob in again.
    f.onRequest = {};
    f.session = kAda;
    f.retry();
    QCOMPARE(f.posts(), 2);
    QCOMPARE(f.bearerOf(1), QByteArray("Bearer jwt-ada"));
    QVERIFY(f.outbox->pendingEntries().isEmpty());
}

void TestCaptureOutbox::foldersAndEntriesAreTheUsersOnly() {
    // With mask 022 new folders would default to 755 and files to 644, so 700 and 600 below must
    // come from the outbox. The guard puts the old mask back even when a check returns early.
    const auto restoreMask = qScopeGuard([previous = ::umask(022)] { ::umask(previous); });
    OutboxFixture f;
    // QTemporaryDir creates its folder as 700, so it is first loosened to 705 to give the
    // constructor something to tighten.
    QVERIFY(QFile::setPermissions(f.dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                    QFile::ReadOther | QFile::ExeOther));
    const QString fresh = f.dir.filePath(QStringLiteral("new/outbox"));
    CaptureOutbox reopened(f.dir.path(), *f.highlights, [] { return std::optional(kAda); });
    CaptureOutbox created(fresh, *f.highlights, [] { return std::optional(kAda); });
    QCOMPARE(modeOf(f.dir.path()), "700"); // tightened
    QCOMPARE(modeOf(fresh), "700");

    // With the server down the entry stays on disk, where its mode can be read.
    f.server.close();
    QSignalSpy kept(&created, &CaptureOutbox::kept);
    const QString entry = created.add(kBody);
    QTRY_COMPARE(kept.size(), 1);
    QCOMPARE(modeOf(QDir(fresh).filePath(entry)), "600");

    QVERIFY(f.server.listen(f.port));
    // A final refusal, so that the retry creates the "rejected" folder and moves the entry there;
    // the move must keep 600.
    f.status = 400;
    QSignalSpy rejected(&created, &CaptureOutbox::rejected);
    created.retryAll();
    QTRY_COMPARE(rejected.size(), 1);
    const QDir rejectedDir(QDir(fresh).filePath(QStringLiteral("rejected")));
    QCOMPARE(modeOf(rejectedDir.path()), "700");
    QCOMPARE(modeOf(rejectedDir.filePath(entry)), "600");
}

QTEST_MAIN(TestCaptureOutbox)
#include "tst_capture_outbox.moc"
