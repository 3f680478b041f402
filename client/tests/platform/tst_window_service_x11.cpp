/*
 * Runs ProcessWindowService on a real X display, where every window belongs to a child process of
 * its own. The tests that record calls create a window, set it up and show it; the child then
 * reports back by method name, and recorder() stores what it says for argumentOf() to look up by
 * window id. These reports arrive through the event loop, so a test waits for "mapped" before it
 * reads the rest. Window geometry also comes from the X server and process state from /proc, which
 * do not depend on what the child reports.
 */
#include "platform/process_window_service.h"
#include "x11_test_tools.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QUuid>
#include <csignal>

using X11TestTools::windowGeometry;

namespace {

const QString kLaunchArguments = QStringLiteral(R"({"type":"child"})");

struct ReceivedCall {
    QString method;
    QString argument;
    int fromWindowId = -1;
};

// Windows are looked up on the X server by title alone, so the UUID keeps a window of another test
// or run from being found instead.
QString uniqueTitle(const char* prefix) {
    return QStringLiteral("%1 %2").arg(prefix, QUuid::createUuid().toString(QUuid::WithoutBraces));
}

// False once the process has ended, also while it is a zombie that nobody has reaped yet.
bool processRuns(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The state letter follows the process name, which stands in parentheses and may itself hold
    // blanks or a ')'. Hence the search for the last one: in "42 (a) b) S 1" it is at index 8, and
    // index 10 holds the S.
    const qsizetype state = text.lastIndexOf(')') + 2;
    // A process that ends between open and read can leave the text empty. The index is then 1,
    // which is not below the size 0, so the answer is false.
    return state < text.size() && text[state] != 'Z';
}

QByteArray commandLineOf(qint64 pid) {
    // The kernel closes each argument with a zero byte, the last one included. The result is empty
    // when the process is gone.
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<qint64> childrenOf(qint64 pid) {
    // The kernel lists the children started by the main thread, with a blank after each: "12 34 "
    // splits into "12", "34" and an empty piece, which the loop skips.
    QFile file(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    QList<qint64> pids;
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray& child : file.readAll().split(' '))
            if (!child.trimmed().isEmpty())
                pids << child.trimmed().toLongLong();
    return pids;
}

} // namespace

class TestWindowServiceX11 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void opensCentredWindowAndClosesIt();
    void newHandlerReplacesOld();
    void readyWindowOpensWithItsArgumentsAndIsReplaced();
    void readyWindowThatEndedIsNotUsed();
    void argumentsStayOffTheCommandLine_data();
    void argumentsStayOffTheCommandLine();
    void childEndsWithKilledParent();

private:
    // One test object serves all test methods, and window ids begin at 1 in each service. Calls
    // left from an earlier test would satisfy a wait at once, so each test that uses recorder()
    // clears the list first.
    QList<ReceivedCall> calls;
    // The handler keeps a pointer to this test object, which outlives the services because they
    // are locals of its methods.
    ProcessWindowService::MethodHandler recorder() {
        return [this](const QString& method, const QString& argument, int from) {
            calls.append({method, argument, from});
        };
    }
    // The first matching call wins. An empty result means no such call so far, which is what the
    // waits test for; a call with an empty argument looks the same.
    QString argumentOf(const QString& method, int window) const {
        for (const ReceivedCall& call : calls) {
            if (call.method == method && call.fromWindowId == window)
                return call.argument;
        }
        return {};
    }
};

void TestWindowServiceX11::initTestCase() {
    // A skip in initTestCase() skips the test methods as well, so none of them has to check the
    // platform again.
    if (QGuiApplication::platformName() != "xcb")
        QSKIP("needs an X display");
}

void TestWindowServiceX11::opensCentredWindowAndClosesIt() {
    calls.clear();
    ProcessWindowService service(kLaunchArguments);
    service.setProgram(HELPER_WINDOW_CHILD);
    service.setMethodHandler(recorder());
    const QString arguments = R"({"type":"child","highlight":"A line \"quoted\""})";
    const QString title = uniqueTitle("Highlight Form");

    const auto window = service.createWindow(arguments);
    QCOMPARE(window->id(), 1);
    window->setTitle(title);
    // The frame starts at 0,0, so the position checked below has to come from center().
    window->setFrame(0, 0, 400, 450);
    window->center();
    window->show(0);

    QTRY_VERIFY_WITH_TIMEOUT(!argumentOf("mapped", 1).isEmpty(), 15000);
    // There is no wait here: the child must have reported its arguments by the time it reports
    // "mapped".
    QCOMPARE(argumentOf("arguments", 1), arguments);
    // On the 1280x800 screen: (1280 - 400) / 2 and (800 - 450) / 2.
    const QRect centred(440, 175, 400, 450);
    QCOMPARE(argumentOf("mapped", 1), QString("440,175,400,450"));
    QCOMPARE(windowGeometry(title), std::optional<QRect>(centred));

    window->close();
    QTRY_COMPARE_WITH_TIMEOUT(service.openWindowCount(), 0, 10000);
    QCOMPARE(windowGeometry(title), std::nullopt);
    window->show(0); // the window is gone: nothing happens
}

void TestWindowServiceX11::newHandlerReplacesOld() {
    calls.clear();
    ProcessWindowService service(kLaunchArguments);
    service.setProgram(HELPER_WINDOW_CHILD);
    int oldHandlerCalls = 0;
    service.setMethodHandler([&](const QString&, const QString&, int) { ++oldHandlerCalls; });
    const auto first = service.createWindow("{}");
    const auto second = service.createWindow("{}");
    QCOMPARE(second->id(), 2);
    // Both windows exist already when the handler changes, so their calls have to reach the
    // handler set last and not the one in place when they were created.
    service.setMethodHandler(recorder());
    for (const auto& window : {first, second}) {
        window->setTitle(uniqueTitle("Window"));
        window->show(0);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!argumentOf("mapped", 1).isEmpty() && !argumentOf("mapped", 2).isEmpty(), 15000);
    QCOMPARE(oldHandlerCalls, 0);
    first->close();
    second->close();
    QTRY_COMPARE_WITH_TIMEOUT(service.openWindowCount(), 0, 10000);
}

void TestWindowServiceX11::readyWindowOpensWithItsArgumentsAndIsReplaced() {
    calls.clear();
    // Both process ids live outside the block, because they are checked after the service has been
    // destroyed at its end.
    qint64 readyPid = 0;
    qint64 nextPid = 0;
    {
        ProcessWindowService service(kLaunchArguments);
        service.setProgram(HELPER_WINDOW_CHILD);
        service.setMethodHandler(recorder());
        service.keepWindowReady(R"({"type":"child","highlight":""})");
        readyPid = service.readyProcessId();
        QVERIFY(readyPid > 0);
        service.keepWindowReady("{}"); // one is ready already
        QCOMPARE(service.readyProcessId(), readyPid);
        QCOMPARE(service.openWindowCount(), 0);

        const QString arguments = R"({"type":"child","highlight":"Kept "ready""})";
        const auto window = service.createWindow(arguments);
        window->setTitle(uniqueTitle("Ready"));
        window->show(0);
        QTRY_VERIFY_WITH_TIMEOUT(!argumentOf("mapped", window->id()).isEmpty(), 15000);
        // The same process id shows that the kept process became this window; the next check shows
        // that it took the new arguments and not those it was kept with.
        QCOMPARE(argumentOf("pid", window->id()).toLongLong(), readyPid);
        QCOMPARE(argumentOf("arguments", window->id()), arguments);
        QCOMPARE(service.openWindowCount(), 1);

        QTRY_VERIFY_WITH_TIMEOUT(service.readyProcessId() != 0, 5000); // the next one, started after
        nextPid = service.readyProcessId();
        QVERIFY(nextPid != readyPid);
        QVERIFY(processRuns(readyPid) && processRuns(nextPid));
    }
    // The service is gone, and so are its window and the one kept ready.
    QVERIFY(!processRuns(readyPid));
    // Neither check waits, so the destructor must have ended both processes before it returned.
    QVERIFY(!processRuns(nextPid));
}

void TestWindowServiceX11::readyWindowThatEndedIsNotUsed() {
    calls.clear();
    ProcessWindowService service(kLaunchArguments);
    service.setProgram(HELPER_WINDOW_CHILD);
    service.setMethodHandler(recorder());
    service.keepWindowReady("{}");
    const qint64 readyPid = service.readyProcessId();
    QVERIFY(readyPid > 0);
    ::kill(pid_t(readyPid), SIGKILL);
    // The service notices the death through the event loop. Once the id is 0, createWindow() below
    // has no kept process to use and must start one.
    QTRY_COMPARE_WITH_TIMEOUT(service.readyProcessId(), 0, 5000);

    const QString arguments = R"({"type":"child","highlight":"started now"})";
    const auto window = service.createWindow(arguments);
    window->setTitle(uniqueTitle("Replacement"));
    window->show(0);
    QTRY_VERIFY_WITH_TIMEOUT(!argumentOf("mapped", window->id()).isEmpty(), 15000);
    QCOMPARE(argumentOf("arguments", window->id()), arguments);
    QTRY_VERIFY_WITH_TIMEOUT(service.readyProcessId() != 0, 5000); // and another is kept ready again
}

void TestWindowServiceX11::argumentsStayOffTheCommandLine_data() {
    QTest::addColumn<bool>("keptReady");
    QTest::newRow("started for the window") << false;
    QTest::newRow("kept ready") << true;
}

void TestWindowServiceX11::argumentsStayOffTheCommandLine() {
    QFETCH(bool, keptReady);
    calls.clear();
    ProcessWindowService service(kLaunchArguments);
    service.setProgram(HELPER_WINDOW_CHILD);
    service.setMethodHandler(recorder());
    if (keptReady)
        service.keepWindowReady(R"({"type":"child","highlight":null})");
    // Another local user can read a command line in the process list, and the kernel refuses a single
    // argument over 128 KiB; a copied text may be both private and that long.
    const QString secret = QStringLiteral("private passage ") + QString(200 * 1024, QLatin1Char('x'));
    // The text alone has 16 + 204800 = 204816 characters, against a limit of 131072 bytes, so it
    // could not be passed as one argument.
    const QString arguments = QStringLiteral(R"({"type":"child","highlight":"%1"})").arg(secret);

    const auto window = service.createWindow(arguments);
    window->setTitle(uniqueTitle("Long"));
    window->show(0);
    QTRY_VERIFY_WITH_TIMEOUT(!argumentOf("mapped", window->id()).isEmpty(), 15000);
    QCOMPARE(argumentOf("arguments", window->id()), arguments);
    const QByteArray commandLine = commandLineOf(argumentOf("pid", window->id()).toLongLong());
    // This check also proves that the command line could be read: an empty one would pass the next
    // check and show nothing.
    QVERIFY(commandLine.endsWith(kLaunchArguments.toUtf8() + '\0'));
    QVERIFY(!commandLine.contains("private passage"));
    window->close();
    QTRY_COMPARE_WITH_TIMEOUT(service.openWindowCount(), 0, 10000);
}

// The service runs in a helper process here, since the test itself would not survive killing the
// process that holds it.
void TestWindowServiceX11::childEndsWithKilledParent() {
    const QString title = uniqueTitle("Orphan");
    QProcess parent;
    // Errors of the helper appear in the output of the test, while its standard output stays
    // readable for the "mapped" line.
    parent.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    parent.start(HELPER_WINDOW_PARENT, {HELPER_WINDOW_CHILD, title});
    QVERIFY(parent.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(parent.canReadLine(), 15000);
    QCOMPARE(parent.readLine().trimmed(), QByteArray("mapped"));
    QVERIFY(windowGeometry(title).has_value());
    // The list has to be read before the kill, as it disappears with the parent and the orphans
    // pass to another process.
    const QList<qint64> children = childrenOf(parent.processId());
    QCOMPARE(children.size(), 2); // the window shown and the one kept ready

    parent.kill(); // SIGKILL: no clean-up code of the parent runs
    QVERIFY(parent.waitForFinished());
    QTRY_VERIFY_WITH_TIMEOUT(!windowGeometry(title).has_value(), 10000);
    // The new parent of the orphans may reap them late. processRuns() counts a zombie as ended, so
    // the wait does not depend on that.
    for (qint64 child : children)
        QTRY_VERIFY_WITH_TIMEOUT(!processRuns(child), 10000);
}

QTEST_MAIN(TestWindowServiceX11)
#include "tst_window_service_x11.moc"
