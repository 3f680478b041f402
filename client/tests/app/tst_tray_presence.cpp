// The main window's comings and goings with and without a tray, on a fake tray: what closing the window
// does, how each start request shows the window or opens a capture window, and the tray's menu.
#include "app/tray_presence.h"
#include "fake_system_tray.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

class TestTrayPresence : public QObject {
    Q_OBJECT

private slots:
    void init();
    void closingHidesIntoTheTrayOrQuits_data();
    void closingHidesIntoTheTrayOrQuits();
    void startRequests_data();
    void startRequests();
    void laterStartsAndTheMenu();

private:
    // The time stamps handed to the capture callback, in call order. Each test passes a lambda
    // that appends here, so both the count and the values can be checked.
    QList<quint32> captures_;
};

// Qt Test runs this before each test function and again before each data row, so captures of one
// row never count in the next.
void TestTrayPresence::init() {
    captures_.clear();
}

void TestTrayPresence::closingHidesIntoTheTrayOrQuits_data() {
    QTest::addColumn<bool>("trayAvailable");
    QTest::newRow("tray") << true;
    QTest::newRow("no tray") << false;
}

void TestTrayPresence::closingHidesIntoTheTrayOrQuits() {
    QFETCH(bool, trayAvailable);
    QWidget window;
    FakeSystemTray tray;
    TrayPresence presence(window, tray, [this](quint32 time) { captures_ << time; });
    QVERIFY(tray.shown);
    QVERIFY(!presence.start(StartRequest::Window, 0));
    QVERIFY(window.isVisible());

    // Set only after the start, so the outcome depends on the tray's state at the moment of
    // closing, not on what was found at start.
    tray.available = trayAvailable;
    // Leaves the event loop when the close asks the application to quit.
    QTimer::singleShot(300, qApp, [] { QCoreApplication::exit(1); });
    // QWidget::close() returns false when the close event is refused. With a tray the close is
    // refused yet the window is hidden; without one it is accepted.
    QVERIFY(window.close() != trayAvailable);
    QVERIFY(!window.isVisible());
    // Exit code 0 means the quit came first, 1 means the timer did and the application was still
    // running after 300 ms.
    QCOMPARE(QCoreApplication::exec() == 0, !trayAvailable);
}

void TestTrayPresence::startRequests_data() {
    QTest::addColumn<StartRequest>("request");
    QTest::addColumn<bool>("trayAvailable");
    QTest::addColumn<bool>("windowShown");
    QTest::addColumn<int>("captures");
    QTest::newRow("window") << StartRequest::Window << true << true << 0;
    QTest::newRow("tray") << StartRequest::Tray << true << false << 0;
    QTest::newRow("tray, none there") << StartRequest::Tray << false << true << 0;
    QTest::newRow("capture") << StartRequest::Capture << true << false << 1;
    QTest::newRow("capture, no tray") << StartRequest::Capture << false << true << 1;
    // The import's preview opens in the window, so the window shows although a tray is there.
    QTest::newRow("import") << StartRequest::Import << true << true << 0;
}

void TestTrayPresence::startRequests() {
    QFETCH(StartRequest, request);
    QFETCH(bool, trayAvailable);
    QFETCH(bool, windowShown);
    QFETCH(int, captures);
    QWidget window;
    FakeSystemTray tray;
    tray.available = trayAvailable;
    TrayPresence presence(window, tray, [this](quint32 time) { captures_ << time; });
    // start() returns true when the window stays hidden, the opposite of the windowShown column.
    QCOMPARE(presence.start(request, 42), !windowShown);
    QCOMPARE(window.isVisible(), windowShown);
    // Builds the expected list from the count: 0 gives an empty list, 1 gives {42}. This also
    // proves that the request's time reaches the callback unchanged.
    QCOMPARE(captures_, QList<quint32>(captures, 42));
}

void TestTrayPresence::laterStartsAndTheMenu() {
    QWidget window;
    FakeSystemTray tray;
    TrayPresence presence(window, tray, [this](quint32 time) { captures_ << time; });
    // Starting hidden lets the later visibility checks tell which request showed the window.
    QVERIFY(presence.start(StartRequest::Tray, 0));

    presence.handle(StartRequest::Tray, 7);
    QVERIFY(!window.isVisible());
    presence.handle(StartRequest::Capture, 7);
    QCOMPARE(captures_, QList<quint32>{7});
    QVERIFY(!window.isVisible());
    presence.handle(StartRequest::Import, 8);
    QVERIFY(window.isVisible());

    window.close();
    QVERIFY(!window.isVisible());
    tray.menu.open();
    QVERIFY(window.isVisible());
    tray.menu.capture();
    // One capture came from the request above and one from the menu. Only the count is compared,
    // so the time the menu passes is left open.
    QCOMPARE(captures_.size(), 2);
    // The quit waits in a zero timer because it must run inside the event loop that exec() starts.
    QTimer::singleShot(0, qApp, [&tray] { tray.menu.quit(); });
    QCOMPARE(QCoreApplication::exec(), 0);
}

QTEST_MAIN(TestTrayPresence)
#include "tst_tray_presence.moc"
