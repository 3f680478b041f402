#include "app/capture_outbox.h"
#include "fake_http_server.h"
#include "service/highlight_rest_service.h"
#include "stdout_capture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const Json kBody = Json::parse(R"({"content":"Kept","createdDate":"2024-03-05T12:00:00","source":null,)"
                               R"("comment":null,"tags":[]})");

// An outbox in a temporary folder posting to a loopback server that the test can take down.
struct OutboxFixture {
    FakeHttpServer server;
    quint16 port = 0;
    QTemporaryDir dir;
    std::optional<QString> token = QStringLiteral("jwt");
    std::unique_ptr<HighlightRestClient> highlights;
    std::unique_ptr<CaptureOutbox> outbox;
    int status = 201;
    QList<int> entriesOnDiskAtRequest;

    OutboxFixture() {
        server.listen();
        port = server.port();
        server.setHandler([this](const RecordedRequest&) {
            entriesOnDiskAtRequest << outbox->pendingEntries().size();
            return FakeResponse::json(status, status == 201 ? "{}" : R"({"error":{"message":"no"}})");
        });
        highlights = std::make_unique<HighlightRestClient>(RestClient(
            [this]() -> std::optional<QString> { return QStringLiteral("http://127.0.0.1:%1").arg(port); }));
        outbox = std::make_unique<CaptureOutbox>(dir.path(), *highlights, [this] { return token; });
    }

    int posts() const { return int(server.requests().size()); }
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
};

void TestCaptureOutbox::deliveredCaptureLeavesNothingBehind() {
    OutboxFixture f;
    QSignalSpy delivered(f.outbox.get(), &CaptureOutbox::delivered);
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

    QVERIFY(f.server.listen(f.port));
    QSignalSpy finished(f.outbox.get(), &CaptureOutbox::retryFinished);
    f.outbox->retryAll();
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(delivered.size(), 1);
    QCOMPARE(f.posts(), 1);
    QVERIFY(f.outbox->pendingEntries().isEmpty());

    f.outbox->retryAll(); // nothing left: no second post
    QTRY_COMPARE(finished.size(), 2);
    QCOMPARE(f.posts(), 1);
}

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
    QCOMPARE(f.server.requests().last().body, f.server.requests().first().body);
    QVERIFY(f.outbox->pendingEntries().isEmpty());
}

void TestCaptureOutbox::finalRefusalsAreMovedAside_data() {
    QTest::addColumn<int>("status");
    QTest::newRow("400") << 400;
    QTest::newRow("413") << 413;
}

void TestCaptureOutbox::finalRefusalsAreMovedAside() {
    QFETCH(int, status);
    OutboxFixture f;
    f.status = status;
    StdoutCapture out;
    QSignalSpy rejected(f.outbox.get(), &CaptureOutbox::rejected);
    const QString entry = f.outbox->add(kBody);
    QTRY_COMPARE(rejected.size(), 1);
    QVERIFY(f.outbox->pendingEntries().isEmpty());
    QCOMPARE(f.outbox->rejectedEntries(), QStringList{entry});

    QString reasonName = entry;
    reasonName.replace(QStringLiteral(".json"), QStringLiteral(".reason.txt"));
    QFile reason(QDir(f.dir.filePath(QStringLiteral("rejected"))).filePath(reasonName));
    QVERIFY(reason.open(QIODevice::ReadOnly));
    QVERIFY(reason.readAll().startsWith("Exception: "));
    QVERIFY(out.text().contains("Capture refused by the server"));

    f.outbox->retryAll(); // refused captures are not sent again
    QTest::qWait(50);
    QCOMPARE(f.posts(), 1);
}

void TestCaptureOutbox::withoutSessionPostsInvalidOnceAndRetriesNothing() {
    OutboxFixture f;
    f.token.reset();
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
    broken.close();
    StdoutCapture out;
    QSignalSpy finished(f.outbox.get(), &CaptureOutbox::retryFinished);
    f.outbox->retryAll();
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(f.posts(), 0);
    QCOMPARE(f.outbox->rejectedEntries().size(), 1);
}

QTEST_MAIN(TestCaptureOutbox)
#include "tst_capture_outbox.moc"
