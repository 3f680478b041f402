// Global key combinations through the desktop portal, against a fake portal on a private session bus
// (the test runs under dbus-run-session): the combination is bound once the portal session is there,
// also where the portal answers at request paths of its own choosing; presses reach the callback, an
// unregistered id's presses do not; and the trigger spelling.
#include "platform/portal_global_hotkey.h"

#include <QDBusConnection>
#include <QProcess>
#include <QTest>

class TestPortalHotkey : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void noPortalNoService();
    void bindsAndDeliversPresses_data();
    void bindsAndDeliversPresses();
    void trigger_data();
    void trigger();

private:
    void stopPortal();
    bool waitForLine(const QByteArray& line);

    QProcess portal_;
    QByteArray portalOutput_;
};

void TestPortalHotkey::initTestCase() {
    if (!QDBusConnection::sessionBus().isConnected())
        QSKIP("needs a session bus (run under dbus-run-session)");
}

void TestPortalHotkey::cleanupTestCase() {
    stopPortal();
}

void TestPortalHotkey::stopPortal() {
    if (portal_.state() == QProcess::NotRunning)
        return;
    portal_.closeWriteChannel();
    if (!portal_.waitForFinished(5000)) {
        portal_.kill();
        portal_.waitForFinished();
    }
}

bool TestPortalHotkey::waitForLine(const QByteArray& line) {
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        portalOutput_ += portal_.readAllStandardOutput();
        if (portalOutput_.split('\n').contains(line))
            return true;
        QTest::qWait(20);
    }
    qWarning("fake portal said:\n%s", portalOutput_.constData());
    return false;
}

void TestPortalHotkey::noPortalNoService() {
    QVERIFY(!PortalGlobalHotkeyService::isAvailable(QDBusConnection::sessionBus()));
}

void TestPortalHotkey::bindsAndDeliversPresses_data() {
    QTest::addColumn<QStringList>("portalArguments");
    QTest::newRow("requests where the token puts them") << QStringList();
    // The reply's request path, not the one the token foretells, is where the answer comes.
    QTest::newRow("requests the portal names itself") << QStringList{"--own-request-paths"};
}

void TestPortalHotkey::bindsAndDeliversPresses() {
    QFETCH(QStringList, portalArguments);
    stopPortal(); // the row before's
    portalOutput_.clear();
    portal_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    portal_.start(QStringLiteral(HELPER_FAKE_PORTAL), portalArguments);
    QVERIFY(waitForLine("ready"));
    QVERIFY(PortalGlobalHotkeyService::isAvailable(QDBusConnection::sessionBus()));

    PortalGlobalHotkeyService service(QDBusConnection::sessionBus());
    QList<QString> presses;
    const auto record = [&presses](const QString& id) {
        return [&presses, id](quint32 userTime) {
            QCOMPARE(userTime, 0u);
            presses << id;
        };
    };
    QCOMPARE(service.registerHotkey({Qt::Key_1, Qt::AltModifier | Qt::ShiftModifier, "capture"},
                                    record("capture")),
             HotkeyResult::Ok);
    QCOMPARE(service.registerHotkey({Qt::Key_unknown, Qt::AltModifier, "broken"}, record("broken")),
             HotkeyResult::InvalidKey);
    QVERIFY(waitForLine("bound capture ALT+SHIFT+1"));

    portal_.write("press capture\n");
    QTRY_COMPARE(presses, QList<QString>{"capture"});

    // A second combination binds both; the first, once unregistered, no longer fires.
    QCOMPARE(service.registerHotkey({Qt::Key_2, Qt::ControlModifier, "other"}, record("other")),
             HotkeyResult::Ok);
    QVERIFY(waitForLine("bound other CTRL+2"));
    service.unregisterHotkey(QStringLiteral("capture"));
    portal_.write("press capture\npress other\n");
    QTRY_COMPARE(presses, (QList<QString>{"capture", "other"}));
    QTest::qWait(200);
    QCOMPARE(presses.size(), 2);
}

void TestPortalHotkey::trigger_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("trigger");
    QTest::newRow("alt shift digit") << int(Qt::Key_1) << int(Qt::AltModifier | Qt::ShiftModifier)
                                     << "ALT+SHIFT+1";
    QTest::newRow("letter") << int(Qt::Key_A) << int(Qt::ControlModifier) << "CTRL+a";
    QTest::newRow("logo function key") << int(Qt::Key_F5) << int(Qt::MetaModifier) << "LOGO+F5";
    QTest::newRow("no key") << int(Qt::Key_unknown) << int(Qt::AltModifier) << "";
}

void TestPortalHotkey::trigger() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, trigger);
    QCOMPARE(portalTrigger(Qt::Key(key), Qt::KeyboardModifiers(modifiers)), trigger);
}

QTEST_GUILESS_MAIN(TestPortalHotkey)
#include "tst_portal_hotkey.moc"
