// The start options and the line a second start hands to the running program.
#include "core/desktop_session.h"
#include "core/start_request.h"

#include <QTest>

class TestStartRequest : public QObject {
    Q_OBJECT

private slots:
    void fromArguments_data();
    void fromArguments();
    void messageRoundTrip();
    void waylandSession_data();
    void waylandSession();
};

void TestStartRequest::fromArguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<StartRequest>("request");
    QTest::newRow("none") << QStringList{} << StartRequest::Window;
    QTest::newRow("tray") << QStringList{"--tray"} << StartRequest::Tray;
    QTest::newRow("capture") << QStringList{"--capture"} << StartRequest::Capture;
    QTest::newRow("last wins") << QStringList{"--capture", "--tray"} << StartRequest::Tray;
    QTest::newRow("others ignored") << QStringList{"--verbose", "{\"type\":\"main\"}"}
                                    << StartRequest::Window;
}

void TestStartRequest::fromArguments() {
    QFETCH(QStringList, arguments);
    QFETCH(StartRequest, request);
    QCOMPARE(startRequestFromArguments(arguments), request);
}

void TestStartRequest::messageRoundTrip() {
    for (StartRequest request : {StartRequest::Window, StartRequest::Tray, StartRequest::Capture})
        QCOMPARE(startRequestFromMessage(startRequestMessage(request)), request);
    QCOMPARE(startRequestFromMessage(QStringLiteral("something newer")), StartRequest::Window);
}

void TestStartRequest::waylandSession_data() {
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("sessionType");
    QTest::addColumn<bool>("wayland");
    QTest::newRow("X11") << "xcb"
                         << "x11" << false;
    QTest::newRow("Wayland") << "wayland"
                             << "" << true;
    QTest::newRow("XWayland in a Wayland session") << "xcb"
                                                   << "wayland" << true;
    QTest::newRow("offscreen, no session") << "offscreen"
                                           << "" << false;
}

void TestStartRequest::waylandSession() {
    QFETCH(QString, platform);
    QFETCH(QString, sessionType);
    QFETCH(bool, wayland);
    QCOMPARE(isWaylandSession(platform, sessionType), wayland);
}

QTEST_GUILESS_MAIN(TestStartRequest)
#include "tst_start_request.moc"
