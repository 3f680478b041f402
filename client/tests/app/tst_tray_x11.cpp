// The program on a real X desktop with openbox, with and without a system tray (trayer): closing the
// window quits without a tray and leaves the program, its icon and its key combination running with
// one; a second start ends at once and brings the window back; `--capture` opens the running program's
// capture window with the clipboard's text, and starts the program in the tray when none runs, the text
// kept off the capture window's command line however long it is. Drives
// lumiquill_e2e_app (the real entry point) against an address where no server listens.
#include "x11_desktop.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using X11Desktop::stop;
using X11Desktop::toolOutput;
using X11Desktop::visibleWindowsNamed;
using X11Desktop::windowManagerRuns;

namespace {

QStringList mainWindows() {
    return visibleWindowsNamed(QStringLiteral("Lumiquill"));
}

QStringList captureWindows() {
    return visibleWindowsNamed(QStringLiteral("Highlight Form"));
}

} // namespace

class TestTrayX11 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void withoutTrayClosingQuits();
    void withTrayClosingKeepsTheKeyCombination();
    void secondStartEndsAndRaisesTheWindow();
    void captureCommandOpensTheRunningProgramsCaptureWindow();
    void captureCommandStartsTheProgramInTheTray();

private:
    void startApp(const QStringList& arguments = {});
    bool waitForOutput(const QByteArray& text, int timeoutMs = 15000);
    // Saves the open capture window with Enter and returns the outbox's text once it holds `text`.
    void saveCaptureAndFindInOutbox(const QString& text);

    QTemporaryDir home_;
    QProcessEnvironment env_;
    QProcess windowManager_;
    QProcess tray_;
    QProcess app_;
    QByteArray appOutput_;
};

void TestTrayX11::initTestCase() {
    for (const char* tool : {"xdotool", "xclip", "xprop", "openbox", "trayer"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool))));
    QVERIFY2(!qEnvironmentVariable("DISPLAY").isEmpty(), "needs an X server (DISPLAY)");
    QVERIFY2(!windowManagerRuns(), "another window manager runs on this display");

    QVERIFY(X11Desktop::startWindowManager(windowManager_, QStringLiteral("openbox")));

    const QString runtime = home_.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env_ = QProcessEnvironment::systemEnvironment();
    // Port 9 (discard) on loopback: no server, so nothing waits on one.
    env_.insert("LUMIQUILL_TEST_ENV", "API_HOST=http://127.0.0.1:9\nCLERK_PK=pk_test_MTI3LjAuMC4xOjkk\n");
    env_.insert("XDG_RUNTIME_DIR", runtime);
    env_.insert("XDG_DATA_HOME", home_.filePath(QStringLiteral("data")));
    env_.insert("XDG_CONFIG_HOME", home_.filePath(QStringLiteral("config")));
    env_.insert("QT_QPA_PLATFORM", "xcb");
    env_.remove("DBUS_SESSION_BUS_ADDRESS"); // the X tray, not a StatusNotifier host elsewhere
}

void TestTrayX11::cleanupTestCase() {
    stop(app_);
    stop(tray_);
    stop(windowManager_);
}

void TestTrayX11::startApp(const QStringList& arguments) {
    stop(app_);
    appOutput_.clear();
    app_.setProcessEnvironment(env_);
    app_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app_.start(QStringLiteral(LUMIQUILL_E2E_APP), arguments);
    QVERIFY(app_.waitForStarted(10000));
}

bool TestTrayX11::waitForOutput(const QByteArray& text, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        appOutput_ += app_.readAllStandardOutput();
        if (appOutput_.contains(text))
            return true;
        app_.waitForReadyRead(100);
    }
    qWarning("program output so far:\n%s", appOutput_.constData());
    return false;
}

void TestTrayX11::saveCaptureAndFindInOutbox(const QString& text) {
    QStringList windows;
    QTRY_VERIFY_WITH_TIMEOUT(!(windows = captureWindows()).isEmpty(), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(toolOutput(QStringLiteral("xdotool"), {"getwindowfocus"}), windows.last(),
                              5000);
    QTest::qWait(300);
    toolOutput(QStringLiteral("xdotool"), {"key", "Return"});
    QTRY_VERIFY_WITH_TIMEOUT(captureWindows().isEmpty(), 10000);
    // Without a server the capture stays in the outbox, as written.
    const auto outboxHolds = [this, &text] {
        for (QDirIterator it(home_.filePath(QStringLiteral("data")), {"*.json"}, QDir::Files,
                             QDirIterator::Subdirectories);
             it.hasNext();) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8()))
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(outboxHolds(), 10000);
}

void TestTrayX11::withoutTrayClosingQuits() {
    startApp();
    QVERIFY(waitForOutput("Initial keybind"));
    QStringList windows;
    QTRY_VERIFY_WITH_TIMEOUT(!(windows = mainWindows()).isEmpty(), 10000);
    toolOutput(QStringLiteral("xdotool"), {"windowactivate", "--sync", windows.first()});
    toolOutput(QStringLiteral("xdotool"), {"key", "alt+F4"});
    QVERIFY(app_.waitForFinished(10000));
    QCOMPARE(app_.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app_.exitCode(), 0);
}

void TestTrayX11::withTrayClosingKeepsTheKeyCombination() {
    tray_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tray_.start(QStringLiteral("trayer"), {"--edge", "bottom", "--align", "right", "--widthtype", "pixel",
                                           "--width", "120", "--height", "24"});
    QVERIFY(tray_.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(
        !toolOutput(QStringLiteral("xdotool"), {"search", "--classname", "trayer"}).isEmpty(), 10000);

    startApp();
    QVERIFY(waitForOutput("Initial keybind"));
    QStringList windows;
    QTRY_VERIFY_WITH_TIMEOUT(!(windows = mainWindows()).isEmpty(), 10000);
    toolOutput(QStringLiteral("xdotool"), {"windowactivate", "--sync", windows.first()});
    toolOutput(QStringLiteral("xdotool"), {"key", "alt+F4"});
    QTRY_VERIFY_WITH_TIMEOUT(mainWindows().isEmpty(), 10000);
    QVERIFY(!app_.waitForFinished(1000));

    toolOutput(QStringLiteral("xclip"), {"-selection", "clipboard"}, "Pressed while in the tray");
    toolOutput(QStringLiteral("xdotool"), {"key", "alt+shift+1"});
    saveCaptureAndFindInOutbox(QStringLiteral("Pressed while in the tray"));
    QCOMPARE(app_.state(), QProcess::Running);
}

void TestTrayX11::secondStartEndsAndRaisesTheWindow() {
    QVERIFY(mainWindows().isEmpty()); // closed into the tray by the test before
    QProcess second;
    second.setProcessEnvironment(env_);
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(QStringLiteral(LUMIQUILL_E2E_APP), {});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 0);

    QStringList windows;
    QTRY_VERIFY_WITH_TIMEOUT(!(windows = mainWindows()).isEmpty(), 10000);
    QCOMPARE(windows.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(toolOutput(QStringLiteral("xdotool"), {"getactivewindow"}), windows.first(),
                              5000);
    QCOMPARE(app_.state(), QProcess::Running);
}

void TestTrayX11::captureCommandOpensTheRunningProgramsCaptureWindow() {
    toolOutput(QStringLiteral("xclip"), {"-selection", "clipboard"}, "Captured by command");
    QProcess command;
    command.setProcessEnvironment(env_);
    command.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    command.start(QStringLiteral(LUMIQUILL_E2E_APP), {"--capture"});
    QVERIFY(command.waitForFinished(10000));
    QCOMPARE(command.exitCode(), 0);
    saveCaptureAndFindInOutbox(QStringLiteral("Captured by command"));
    QCOMPARE(app_.state(), QProcess::Running);
}

void TestTrayX11::captureCommandStartsTheProgramInTheTray() {
    stop(app_);
    QTRY_VERIFY_WITH_TIMEOUT(mainWindows().isEmpty(), 5000);
    // No capture window is ready yet. The text is longer than the kernel allows a single start argument,
    // and no other user may read it in the process list.
    const QString text = QStringLiteral("Captured at start ") + QString(150 * 1024, QLatin1Char('w'));
    toolOutput(QStringLiteral("xclip"), {"-selection", "clipboard"}, text.toUtf8());
    startApp({"--capture"});
    QStringList windows;
    QTRY_VERIFY_WITH_TIMEOUT(!(windows = captureWindows()).isEmpty(), 15000);
    const QString pid = toolOutput(QStringLiteral("xdotool"), {"getwindowpid", windows.last()});
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
    QVERIFY(commandLine.open(QIODevice::ReadOnly));
    QVERIFY(!commandLine.readAll().contains("Captured at start"));
    saveCaptureAndFindInOutbox(text);
    QCOMPARE(app_.state(), QProcess::Running);
    QVERIFY(mainWindows().isEmpty());
    // It runs in the tray with its key combination.
    QVERIFY(waitForOutput("Initial keybind"));
}

QTEST_MAIN(TestTrayX11)
#include "tst_tray_x11.moc"
