/*
 * Checks the event channels, the stored keybind, the environment values and the choice of window
 * mode from the command line. Channels deliver later, through the event loop, so these tests add
 * an event, let the loop run with QTRY_COMPARE or qWait, and then look at what the callbacks
 * recorded. A callback stays subscribed as long as its Subscription object lives, which is why the
 * tests hold these in named variables. The settings are redirected to a temporary directory before
 * the first test, and ENV is shared state that each loadForTesting call fills anew.
 */
#include "core/app_events.h"
#include "core/environment.h"
#include "core/keybind_settings.h"
#include "core/window_mode.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestEvents : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void eventWithoutSubscriberIsLost();
    void deliveryIsLaterAndInOrder();
    void onlySubscribersPresentAtAddReceive();
    void cancelledSubscriptionReceivesNothing();
    void movedSubscriptionStaysActive();
    void appChannelsAreDistinct();
    void keybindDefaultsAndSaves();
    void environmentValues_data();
    void environmentValues();
    void packagedEnvironmentFile();
    void windowMode_data();
    void windowMode();
    void windowModeRejectsNonTextHighlight();

private:
    // A member, so the directory exists for the whole run and is removed together with the test
    // object.
    QTemporaryDir m_settingsDir;
};

// Qt Test calls this once before the other tests. The path has to be set first, because it does
// not affect QSettings objects that already exist.
void TestEvents::initTestCase() {
    QVERIFY(m_settingsDir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
}

void TestEvents::eventWithoutSubscriberIsLost() {
    Channel<> channel;
    channel.add();
    int received = 0;
    const Subscription s = channel.subscribe([&] { ++received; });
    // Gives a delivery that might still be pending the chance to arrive. Without it the count
    // would be 0 simply because nothing had run yet.
    QCoreApplication::processEvents();
    QTest::qWait(10);
    QCOMPARE(received, 0);
}

void TestEvents::deliveryIsLaterAndInOrder() {
    Channel<QString> channel;
    QStringList received;
    const Subscription s = channel.subscribe([&](const QString& v) { received << v; });
    channel.add(QStringLiteral("first"));
    channel.add(QStringLiteral("second"));
    QVERIFY(received.isEmpty()); // nothing synchronously
    QTRY_COMPARE(received, QStringList({"first", "second"}));
}

// The receivers are fixed when the event is added, not when it is delivered. The value 1 is still
// undelivered when the second callback subscribes, yet that callback must receive 2 alone.
void TestEvents::onlySubscribersPresentAtAddReceive() {
    Channel<int> channel;
    QList<int> early, late;
    const Subscription a = channel.subscribe([&](int v) { early << v; });
    channel.add(1);
    const Subscription b = channel.subscribe([&](int v) { late << v; });
    channel.add(2);
    QTRY_COMPARE(early, QList<int>({1, 2}));
    // No waiting here: once the first list holds 2, the second is expected to hold it as well.
    QCOMPARE(late, QList<int>({2}));
}

void TestEvents::cancelledSubscriptionReceivesNothing() {
    Channel<> channel;
    int cancelled = 0, destroyed = 0, kept = 0;
    Subscription explicitCancel = channel.subscribe([&] { ++cancelled; });
    // Held by pointer so that the test can destroy it at a chosen moment and check cancelling by
    // destruction next to an explicit cancel().
    auto scoped = std::make_unique<Subscription>(channel.subscribe([&] { ++destroyed; }));
    const Subscription keeper = channel.subscribe([&] { ++kept; });
    QCOMPARE(channel.subscriberCount(), 3);
    channel.add(); // queued before the cancellations: still not delivered to them
    explicitCancel.cancel();
    scoped.reset();
    QCOMPARE(channel.subscriberCount(), 1);
    QVERIFY(!explicitCancel.isActive());
    // Waiting for the remaining subscriber shows that the event has been delivered. Only after
    // that do the zeros below mean anything.
    QTRY_COMPARE(kept, 1);
    QCOMPARE(cancelled, 0);
    QCOMPARE(destroyed, 0);
}

void TestEvents::movedSubscriptionStaysActive() {
    Channel<> channel;
    int received = 0;
    std::vector<Subscription> list;
    list.push_back(channel.subscribe([&] { ++received; }));
    list.push_back(channel.subscribe([&] { ++received; }));
    list.reserve(16); // moves the subscriptions; moved-from ones must not cancel
    QCOMPARE(channel.subscriberCount(), 2);
    channel.add();
    QTRY_COMPARE(received, 2);
    // Destroying the subscriptions ends them, this time inside a container.
    list.clear();
    QCOMPARE(channel.subscriberCount(), 0);
}

void TestEvents::appChannelsAreDistinct() {
    // An event on one app channel reaches that channel's subscribers, and the subscription made through
    // one call sees what is added through a later call (the channel is never replaced).
    QStringList received;
    const Subscription keybind =
        captureKeybindUpdateController().subscribe([&](const QString& v) { received << "keybind:" + v; });
    const Subscription refresh =
        refreshWidgetController().subscribe([&](const QString& v) { received << "refresh:" + v; });
    const Subscription highlights = highlightUpdateController().subscribe([&] { received << "highlights"; });
    const Subscription summaries = summaryUpdateController().subscribe([&] { received << "summaries"; });

    refreshWidgetController().add(QStringLiteral("home"));
    summaryUpdateController().add();
    captureKeybindUpdateController().add(QStringLiteral("Ctrl + 2"));
    highlightUpdateController().add();
    QTRY_COMPARE(received.size(), 4);
    // The order is that of the add() calls, not that of the subscriptions, so order holds across
    // channels too.
    QCOMPARE(received, QStringList({"refresh:home", "summaries", "keybind:Ctrl + 2", "highlights"}));
}

void TestEvents::keybindDefaultsAndSaves() {
    // Nothing has been saved in the temporary settings yet, so this is the default. The check has
    // to come before the first save.
    QCOMPARE(getKeybind(), QStringLiteral("Alt + Shift + 1"));
    QStringList announced;
    const Subscription s =
        captureKeybindUpdateController().subscribe([&](const QString& v) { announced << v; });
    // Stored unchecked: the hotkey parser refuses this one, the store keeps it anyway.
    QVERIFY(saveKeybind(QStringLiteral("Ctrl + F1")));
    QVERIFY(saveKeybind(QStringLiteral("Ctrl + Shift + A")));
    QCOMPARE(getKeybind(), QStringLiteral("Ctrl + Shift + A"));
    // Each save is announced on the keybind channel, including the one the hotkey parser would
    // refuse.
    QTRY_COMPARE(announced, QStringList({"Ctrl + F1", "Ctrl + Shift + A"}));
    // Opened just to learn which file is used. A path inside the temporary directory shows that
    // the test did not write to the user's own settings.
    const QSettings written(QSettings::NativeFormat, QSettings::UserScope, "Lumiquill", "Lumiquill");
    QVERIFY(written.fileName().startsWith(m_settingsDir.path()));
}

// Makes the type known to Qt's meta-type system, through which addColumn and QFETCH pass their
// values. The macro must stand at namespace scope.
Q_DECLARE_METATYPE(std::optional<QString>)

void TestEvents::environmentValues_data() {
    // The first column is the file's text, the next two are environment variables, and the last
    // two are the values expected from ENV. An empty optional means that no value was found.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("hostVariable"); // LUMIQUILL_API_HOST
    QTest::addColumn<QByteArray>("keyVariable");  // LUMIQUILL_CLERK_PK
    QTest::addColumn<std::optional<QString>>("apiHost");
    QTest::addColumn<std::optional<QString>>("clerkKey");
    const QByteArray both("API_HOST=http://127.0.0.1:9/\nCLERK_PK=pk_test_abc\n");
    QTest::newRow("both") << both << QByteArray() << QByteArray()
                          << std::optional<QString>("http://127.0.0.1:9/")
                          << std::optional<QString>("pk_test_abc");
    QTest::newRow("no API_HOST") << QByteArray("CLERK_PK=k") << QByteArray() << QByteArray()
                                 << std::optional<QString>() << std::optional<QString>("k");
    // Spaces around key and value are dropped, the quotes are removed, and only the first '='
    // separates, so the value keeps its "?a=b". Unknown keys are ignored.
    QTest::newRow("comments, blanks, CRLF, quotes, '=' in value")
        << QByteArray("# local\r\n\r\n API_HOST = \"http://h/?a=b\" \r\nOTHER=1\r\n") << QByteArray()
        << QByteArray() << std::optional<QString>("http://h/?a=b") << std::optional<QString>();
    QTest::newRow("variables override the file")
        << both << QByteArray("http://10.0.0.5:9090") << QByteArray("pk_test_other")
        << std::optional<QString>("http://10.0.0.5:9090") << std::optional<QString>("pk_test_other");
    QTest::newRow("a variable fills a missing key")
        << QByteArray("OTHER=1") << QByteArray("http://h:1") << QByteArray()
        << std::optional<QString>("http://h:1") << std::optional<QString>();
    // A variable holding a single blank counts as empty too, so the file's value stays in force.
    QTest::newRow("empty variables are ignored")
        << both << QByteArray(" ") << QByteArray("") << std::optional<QString>("http://127.0.0.1:9/")
        << std::optional<QString>("pk_test_abc");
}

void TestEvents::environmentValues() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, hostVariable);
    QFETCH(QByteArray, keyVariable);
    QFETCH(std::optional<QString>, apiHost);
    QFETCH(std::optional<QString>, clerkKey);
    // Both variables are set in each row, often to an empty value. The rows that expect the file's
    // values therefore also depend on empty variables being ignored.
    qputenv("LUMIQUILL_API_HOST", hostVariable);
    qputenv("LUMIQUILL_CLERK_PK", keyVariable);
    Environment::loadForTesting(text);
    // Removed before the checks, so that they do not leak into later rows or tests. The checks
    // still pass because the values were taken over during loading.
    qunsetenv("LUMIQUILL_API_HOST");
    qunsetenv("LUMIQUILL_CLERK_PK");
    QCOMPARE(ENV.apiHost(), apiHost);
    QCOMPARE(ENV.clerkPublishableKey(), clerkKey);
}

void TestEvents::packagedEnvironmentFile() {
    // Text with nothing but blanks and line breaks is an error, whereas a text that merely lacks a
    // key loads and leaves that value empty.
    QVERIFY_THROWS_EXCEPTION(EnvironmentError, Environment::loadForTesting(" \n\n"));
    // The ":/" prefix means a Qt resource built into the program, not a file on disk.
    QFile packaged(QStringLiteral(":/.env"));
    QVERIFY(packaged.open(QIODevice::ReadOnly));
    Environment::loadForTesting(packaged.readAll());
    QVERIFY(ENV.apiHost().has_value());
    // A missing key becomes an empty string, which lacks the prefix, so this one check covers both
    // absence and a wrong start.
    QVERIFY(ENV.clerkPublishableKey().value_or(QString()).startsWith(QStringLiteral("pk_")));
}

void TestEvents::windowMode_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("capture");
    QTest::addColumn<std::optional<QString>>("highlight");
    const std::optional<QString> none;
    QTest::newRow("no arguments") << QStringList() << false << none;
    QTest::newRow("child with text") << QStringList({R"({"type":"child","highlight":"Copied"})"}) << true
                                     << std::optional<QString>("Copied");
    QTest::newRow("child, highlight null")
        << QStringList({R"({"type":"child","highlight":null})"}) << true << none;
    // The last argument decides: a child object after "--x" is recognised, while the same object
    // followed by "x" in the next row is not.
    QTest::newRow("child, no highlight") << QStringList({"--x", R"({"type":"child"})"}) << true << none;
    QTest::newRow("child not last") << QStringList({R"({"type":"child"})", "x"}) << false << none;
    QTest::newRow("other type") << QStringList({R"({"type":"main"})"}) << false << none;
    QTest::newRow("no type") << QStringList({R"({"highlight":"x"})"}) << false << none;
    // Text that is not JSON, like JSON that is not an object, means the normal window and raises
    // no error.
    QTest::newRow("not JSON") << QStringList({"{child"}) << false << none;
    QTest::newRow("JSON array") << QStringList({R"(["child"])"}) << false << none;
}

void TestEvents::windowMode() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, capture);
    QFETCH(std::optional<QString>, highlight);
    const WindowMode mode = windowModeFromArguments(arguments);
    QCOMPARE(mode.capture, capture);
    QCOMPARE(mode.highlight, highlight);
}

// A null or missing highlight means that there is no text, but a number is refused with an
// exception instead of being converted.
void TestEvents::windowModeRejectsNonTextHighlight() {
    QVERIFY_THROWS_EXCEPTION(WindowArgumentsError,
                             windowModeFromArguments({R"({"type":"child","highlight":5})"}));
}

// The core application behind this main() supplies the event loop on which the channel deliveries
// depend.
QTEST_GUILESS_MAIN(TestEvents)
#include "tst_events.moc"
