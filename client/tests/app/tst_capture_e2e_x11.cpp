// The capture path on a real X server: the real server with its identity stand-in, the desktop program
// (lumiquill_e2e_app, the real entry point with test seams), xclip for the clipboard and xdotool for the
// keyboard. With LUMIQUILL_E2E_WINDOW_MANAGER=openbox the test first starts that window manager on the
// display; it prevents focus stealing, judged by the times of the user's last action in the focused window
// and of the new window. Either way the capture window must take the keyboard focus by itself. Under the
// window manager the capture's source is the title of the window the text came from.
#include "identity/identity_client.h"
#include "platform/memory_secure_store.h"
#include "x11_desktop.h"

#include <QDate>
#include <QDirIterator>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUuid>
#include <QWidget>
#include <QtTest>
#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;
using X11Desktop::stop;
using X11Desktop::toolOutput;
using X11Desktop::visibleWindowsNamed;
using X11Desktop::windowManagerRuns;

namespace {

const QString kPassword = QStringLiteral("capture-e2e-Password-1");

QStringList captureWindows() {
    return visibleWindowsNamed(QStringLiteral("Highlight Form"));
}

quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// lumiquill-server on a fixed loopback port, so it can be stopped and started again with its data.
class Server {
public:
    explicit Server(const QString& dataDir)
        : m_dataDir(dataDir)
        , m_port(freePort()) {}
    ~Server() { stop(); }

    bool start() {
        m_process.setProgram(qEnvironmentVariable("LUMIQUILL_SERVER"));
        m_process.setArguments(
            {"--listen", QStringLiteral("127.0.0.1:%1").arg(m_port), "--data-dir", m_dataDir});
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return false;
        QByteArray seen;
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && m_process.waitForReadyRead(int(deadline.remainingTime()))) {
            seen += m_process.readAllStandardOutput();
            if (seen.contains("listening on"))
                return true;
        }
        return false;
    }
    void stop() { X11Desktop::stop(m_process, 10000); }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    QString publishableKey() const {
        const QByteArray host = QStringLiteral("127.0.0.1:%1$").arg(m_port).toLatin1();
        return QStringLiteral("pk_test_") + QString::fromLatin1(host.toBase64(
                                                QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals));
    }

private:
    QString m_dataDir;
    quint16 m_port;
    QProcess m_process;
};

} // namespace

class TestCaptureEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void hotkeyOpensTheFormAndSavingStoresTheHighlight();
    void newCombinationReplacesTheOld();
    void captureWhileServerIsDownArrivesOnce();
    void sourceIsTheActiveWindowsTitle();

private:
    // Presses `keys` in the main window (or in window `focused`), expects a capture window, checks its
    // geometry, saves with Enter.
    void captureWith(const QString& keys, const QString& clipboard, const QString& focused = {});
    QString waitForOutput(const QString& text, int timeoutMs = 20000);
    QList<Json> highlightsOfToday();
    QString sessionToken();

    QTemporaryDir m_home;
    QProcess m_windowManager; // not started when the test runs without one
    QString m_mainWindow;
    std::unique_ptr<Server> m_server;
    QProcess m_app;
    QByteArray m_appOutput;
    QString m_email;
    std::unique_ptr<identity::IdentityClient> m_identity;
    QNetworkAccessManager m_network;
};

void TestCaptureEndToEnd::initTestCase() {
    for (const char* tool : {"xdotool", "xclip", "xwininfo"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool))));
    QVERIFY2(!qEnvironmentVariable("DISPLAY").isEmpty(), "needs an X server (DISPLAY)");
    QVERIFY(QFileInfo(qEnvironmentVariable("LUMIQUILL_SERVER")).isExecutable());

    const QString windowManager = qEnvironmentVariable("LUMIQUILL_E2E_WINDOW_MANAGER");
    if (!windowManager.isEmpty()) {
        if (QStandardPaths::findExecutable(windowManager).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(windowManager)));
        QVERIFY2(!windowManagerRuns(), "another window manager runs on this display");
        QVERIFY(X11Desktop::startWindowManager(m_windowManager, windowManager));
    }

    m_server = std::make_unique<Server>(m_home.filePath(QStringLiteral("server")));
    QVERIFY(m_server->start());

    m_email =
        QStringLiteral("capture-%1@example.com").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(
        "LUMIQUILL_TEST_ENV",
        QStringLiteral("API_HOST=%1\nCLERK_PK=%2\n").arg(m_server->baseUrl(), m_server->publishableKey()));
    env.insert("LUMIQUILL_TEST_EMAIL", m_email);
    env.insert("LUMIQUILL_TEST_PASSWORD", kPassword);
    env.insert("LUMIQUILL_TEST_OUTBOX_RETRY_MS", "1000");
    env.insert("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")));
    env.insert("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")));
    env.insert("QT_QPA_PLATFORM", "xcb");
    m_app.setProcessEnvironment(env);
    m_app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_app.start(QStringLiteral(LUMIQUILL_E2E_APP), {});
    QVERIFY(m_app.waitForStarted(10000));
    QVERIFY(!waitForOutput(QStringLiteral("E2E signed in")).isEmpty());
    QVERIFY(!waitForOutput(QStringLiteral("🔑 Initial keybind: Alt + Shift + 1")).isEmpty());
    QStringList mainWindows;
    QTRY_VERIFY_WITH_TIMEOUT(!(mainWindows = visibleWindowsNamed(QStringLiteral("Lumiquill"))).isEmpty(),
                             10000);
    m_mainWindow = mainWindows.first();

    // The test's own session as the same user, to read what the server holds.
    m_identity = std::make_unique<identity::IdentityClient>(m_server->publishableKey(),
                                                            std::make_shared<MemorySecureStore>());
    m_identity->start();
    QTRY_VERIFY_WITH_TIMEOUT(m_identity->isReady(), 10000);
    bool signedIn = false;
    m_identity->signIn(m_email, kPassword, nullptr, [&](const auto& r) { signedIn = r.ok(); });
    QTRY_VERIFY_WITH_TIMEOUT(signedIn, 10000);
}

void TestCaptureEndToEnd::cleanupTestCase() {
    stop(m_app);
    // Later tests share the display and expect no window manager on it.
    stop(m_windowManager);
}

QString TestCaptureEndToEnd::waitForOutput(const QString& text, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (m_appOutput.contains(text.toUtf8()))
            return text;
        m_app.waitForReadyRead(100);
        m_appOutput += m_app.readAllStandardOutput();
        QCoreApplication::processEvents();
    }
    qWarning("program output so far:\n%s", m_appOutput.constData());
    return {};
}

QString TestCaptureEndToEnd::sessionToken() {
    QString jwt;
    bool done = false;
    m_identity->refreshSessionToken(nullptr, [&](const auto& r) {
        if (r.ok())
            jwt = r.value;
        done = true;
    });
    QDeadlineTimer deadline(10000);
    while (!done && !deadline.hasExpired())
        QTest::qWait(20);
    return jwt;
}

QList<Json> TestCaptureEndToEnd::highlightsOfToday() {
    QNetworkRequest request(QUrl(m_server->baseUrl() + QStringLiteral("/api/v1/highlights?date=") +
                                 QDate::currentDate().toString(Qt::ISODate)));
    request.setRawHeader("Authorization", "Bearer " + sessionToken().toUtf8());
    QNetworkReply* reply = m_network.get(request);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    finished.wait(10000);
    reply->deleteLater();
    const Json list = Json::parse(reply->readAll().toStdString(), nullptr, false);
    QList<Json> result;
    if (list.is_array())
        for (const Json& h : list)
            result << h;
    return result;
}

void TestCaptureEndToEnd::captureWith(const QString& keys, const QString& clipboard, const QString& focused) {
    toolOutput(QStringLiteral("xclip"), {"-selection", "clipboard"}, clipboard.toUtf8());
    // The user was busy in the main window just before the press: a window manager that prevents focus
    // stealing compares that key's time with the capture window's.
    if (focused.isEmpty())
        toolOutput(QStringLiteral("xdotool"), {"windowfocus", "--sync", m_mainWindow});
    else if (m_windowManager.state() == QProcess::Running)
        toolOutput(QStringLiteral("xdotool"), {"windowactivate", "--sync", focused});
    else
        toolOutput(QStringLiteral("xdotool"), {"windowfocus", "--sync", focused});
    toolOutput(QStringLiteral("xdotool"), {"key", "shift", keys});
    QStringList windows;
    QTRY_VERIFY_WITH_TIMEOUT(!(windows = captureWindows()).isEmpty(), 15000);
    const QString id = windows.last();

    // 400 x 450, centred on the 1280 x 800 screen: exactly without a window manager, give or take the
    // frame the window manager puts around it.
    const QString info = toolOutput(QStringLiteral("xwininfo"), {"-id", id});
    const auto value = [&info](const char* name) {
        const auto m =
            QRegularExpression(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(name))).match(info);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    QTRY_COMPARE_WITH_TIMEOUT(value("Width"), 400, 5000);
    QCOMPARE(value("Height"), 450);
    const QString root = toolOutput(QStringLiteral("xwininfo"), {"-root"});
    const int screenW = QRegularExpression("Width:\\s+(\\d+)").match(root).captured(1).toInt();
    const int screenH = QRegularExpression("Height:\\s+(\\d+)").match(root).captured(1).toInt();
    const int tolerance = m_windowManager.state() == QProcess::Running ? 40 : 1;
    QVERIFY2(qAbs(value("Absolute upper-left X") - (screenW - 400) / 2) <= tolerance, qPrintable(info));
    QVERIFY2(qAbs(value("Absolute upper-left Y") - (screenH - 450) / 2) <= tolerance, qPrintable(info));

    // The window took the keyboard focus by itself, and the window manager calls it the active one.
    QTRY_COMPARE_WITH_TIMEOUT(toolOutput(QStringLiteral("xdotool"), {"getwindowfocus"}), id, 5000);
    if (m_windowManager.state() == QProcess::Running)
        QTRY_COMPARE_WITH_TIMEOUT(toolOutput(QStringLiteral("xdotool"), {"getactivewindow"}), id, 5000);
    // Save has the focus: Enter saves; the main window then closes the capture window.
    QTest::qWait(300);
    toolOutput(QStringLiteral("xdotool"), {"key", "Return"});
    QTRY_VERIFY_WITH_TIMEOUT(!captureWindows().contains(id), 10000);
}

void TestCaptureEndToEnd::hotkeyOpensTheFormAndSavingStoresTheHighlight() {
    captureWith(QStringLiteral("alt+shift+1"), QStringLiteral("  Real X capture text \n"));
    QList<Json> stored;
    QTRY_COMPARE_WITH_TIMEOUT((stored = highlightsOfToday()).size(), 1, 15000);
    QCOMPARE(stored.first()["content"].get<std::string>(), std::string("Real X capture text"));
    QVERIFY(stored.first()["source"].is_null());
    QCOMPARE(stored.first()["tags"], Json::array());
}

void TestCaptureEndToEnd::newCombinationReplacesTheOld() {
    m_app.write("keybind Ctrl + Alt + 2\n");
    QVERIFY(!waitForOutput(QStringLiteral("🔑 New keybind: Ctrl + Alt + 2")).isEmpty());

    toolOutput(QStringLiteral("xdotool"), {"key", "alt+shift+1"});
    QTest::qWait(1500);
    QVERIFY(captureWindows().isEmpty());

    captureWith(QStringLiteral("ctrl+alt+2"), QStringLiteral("Second combination"));
    QTRY_COMPARE_WITH_TIMEOUT(highlightsOfToday().size(), 2, 15000);
}

void TestCaptureEndToEnd::captureWhileServerIsDownArrivesOnce() {
    m_server->stop();
    captureWith(QStringLiteral("ctrl+alt+2"), QStringLiteral("Captured offline"));

    const QString outbox = m_home.filePath(QStringLiteral("data"));
    const auto kept = [&outbox] {
        int n = 0;
        for (QDirIterator it(outbox, {"*.json"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();
             it.next())
            ++n;
        return n;
    };
    QTRY_COMPARE_WITH_TIMEOUT(kept(), 1, 10000);
    QTest::qWait(1500); // a retry against the stopped server keeps it
    QCOMPARE(kept(), 1);

    QVERIFY(m_server->start());
    QTRY_COMPARE_WITH_TIMEOUT(kept(), 0, 20000);
    QTest::qWait(2500); // later retries send nothing more
    QList<Json> stored = highlightsOfToday();
    QCOMPARE(stored.size(), 3);
    int offline = 0;
    for (const Json& h : stored)
        offline += h["content"] == "Captured offline";
    QCOMPARE(offline, 1);
}

// The capture's source is the title of the window the text was copied in, the application's name taken
// off; without a window manager nothing names the active window, and the source stays empty.
void TestCaptureEndToEnd::sourceIsTheActiveWindowsTitle() {
    QWidget book;
    book.setWindowTitle(QStringLiteral("The Selfish Gene - Foliate"));
    book.setGeometry(40, 40, 300, 200);
    book.show();
    QVERIFY(QTest::qWaitForWindowExposed(&book));
    captureWith(QStringLiteral("ctrl+alt+2"), QStringLiteral("Replicators"), QString::number(book.winId()));

    Json stored;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const Json& h : highlightsOfToday())
                if (h["content"] == "Replicators")
                    stored = h;
            return stored.is_object();
        }(),
        15000);
    if (m_windowManager.state() == QProcess::Running)
        QCOMPARE(stored["source"], Json("The Selfish Gene"));
    else
        QVERIFY(stored["source"].is_null());
}

QTEST_MAIN(TestCaptureEndToEnd)
#include "tst_capture_e2e_x11.moc"
