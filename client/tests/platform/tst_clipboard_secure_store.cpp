/*
 * Tests the clipboard reader against real clipboard contents, and the secure store on a session
 * bus that cannot be reached. The store answers through callbacks, so the helpers start an
 * operation, run the event loop until its Outcome is finished and hand that back. A message
 * handler installed before the first test collects the log, which the store test searches for its
 * one warning and for the secret.
 */
#include "platform/clipboard.h"
#include "platform/keychain_secure_store.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QTest>

namespace {

QStringList capturedMessages;
QtMessageHandler previousHandler = nullptr;

// Passes each message on after recording it, so it still reaches the usual output. previousHandler
// is null until initTestCase() has run.
void captureMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    capturedMessages << message;
    previousHandler(type, context, message);
}

// The outcome of one store operation, once its completion ran (shared: a late completion is harmless).
struct Outcome {
    bool finished = false;
    bool ok = false;
    std::optional<QString> value;
};

// Gives up after 30 seconds without failing. The outcome then still has finished and ok at false,
// which is what the callers have to check.
std::shared_ptr<Outcome> waitFor(const std::shared_ptr<Outcome>& outcome) {
    (void)QTest::qWaitFor([&] { return outcome->finished; }, 30000);
    return outcome;
}

std::shared_ptr<Outcome> readKey(SecureStore& store, const QString& key) {
    auto outcome = std::make_shared<Outcome>();
    // The callback holds its own reference to the outcome, so it can still write there after
    // waitFor() has timed out.
    store.read(key, [outcome](std::optional<QString> value) {
        outcome->finished = true;
        outcome->value = value;
    });
    return waitFor(outcome);
}

SecureStore::Done recordInto(const std::shared_ptr<Outcome>& outcome) {
    return [outcome](bool ok) {
        outcome->finished = true;
        outcome->ok = ok;
    };
}

std::shared_ptr<Outcome> writeKey(SecureStore& store, const QString& key, const QString& value) {
    auto outcome = std::make_shared<Outcome>();
    store.write(key, value, recordInto(outcome));
    return waitFor(outcome);
}

std::shared_ptr<Outcome> removeKey(SecureStore& store, const QString& key) {
    auto outcome = std::make_shared<Outcome>();
    store.remove(key, recordInto(outcome));
    return waitFor(outcome);
}

} // namespace

class TestClipboardSecureStore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void clipboardText_data();
    void clipboardText();
    void keyringMissingFallsBackToMemory();
};

void TestClipboardSecureStore::initTestCase() {
    previousHandler = qInstallMessageHandler(captureMessage);
}

void TestClipboardSecureStore::clipboardText_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<std::optional<QString>>("expected");
    QTest::newRow("plain text") << "text" << std::optional<QString>("A copied line");
    QTest::newRow("image only") << "image" << std::optional<QString>();
    QTest::newRow("empty") << "none" << std::optional<QString>();
}

void TestClipboardSecureStore::clipboardText() {
    QFETCH(QString, kind);
    QFETCH(std::optional<QString>, expected);
    // The clipboard takes ownership in setMimeData(), so the test must not delete the object. For
    // the kind "none" it stays without data.
    auto* data = new QMimeData;
    if (kind == "text")
        data->setText("A copied line");
    if (kind == "image")
        data->setImageData(QImage(4, 4, QImage::Format_RGB32));
    QGuiApplication::clipboard()->setMimeData(data);
    QtClipboard clipboard;
    QCOMPARE(clipboard.readText(), expected);
}

void TestClipboardSecureStore::keyringMissingFallsBackToMemory() {
    // main() pointed the session bus at nothing: there is no Secret Service to reach.
    const QString secret = "eyJ.secret-token.sig";
    KeychainSecureStore store("lumiquill-test");
    // Drops what earlier tests logged, so that the count of warnings below covers this store
    // alone.
    capturedMessages.clear();

    QVERIFY(writeKey(store, "pk_test_1", secret)->ok);
    QVERIFY(store.isMemoryOnly());
    QCOMPARE(readKey(store, "pk_test_1")->value, std::optional<QString>(secret));
    const auto other = readKey(store, "pk_other");
    // A read that timed out also has no value; only finished shows that the store really answered
    // "nothing there".
    QVERIFY(other->finished);
    QCOMPARE(other->value, std::nullopt);
    QVERIFY(removeKey(store, "pk_test_1")->ok);
    const auto removed = readKey(store, "pk_test_1");
    QVERIFY(removed->finished);
    QCOMPARE(removed->value, std::nullopt);
    QVERIFY(writeKey(store, "pk_test_2", secret)->ok);
    QCOMPARE(readKey(store, "pk_test_2")->value, std::optional<QString>(secret));

    const QStringList warnings = capturedMessages.filter("Secure store");
    // Several operations ran without a keyring, yet the warning may appear only once.
    QCOMPARE(warnings.size(), 1);
    QVERIFY(warnings.first().contains("memory only"));
    // Searches all messages, not just the warnings, since the secret must not reach the log at any
    // level.
    QVERIFY(!capturedMessages.join('\n').contains(secret));
}

int main(int argc, char** argv) {
    // Has to come before anything connects to the session bus, because the address is read when
    // the connection is made.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/lumiquill-test-bus");
    QApplication app(argc, argv);
    TestClipboardSecureStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_clipboard_secure_store.moc"
