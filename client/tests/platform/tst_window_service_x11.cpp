#include "process_window_service.h"
#include "x11_test_tools.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QUuid>

using X11TestTools::windowGeometry;

namespace {

struct ReceivedCall {
    QString method;
    QString argument;
    int fromWindowId = -1;
};

QString uniqueTitle(const char* prefix) {
    return QStringLiteral("%1 %2").arg(prefix, QUuid::createUuid().toString(QUuid::WithoutBraces));
}

} // namespace

class TestWindowServiceX11 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void opensCentredWindowAndClosesIt();
    void newHandlerReplacesOld();
    void childEndsWithKilledParent();

private:
    QList<ReceivedCall> calls;
    ProcessWindowService::MethodHandler recorder() {
        return [this](const QString& method, const QString& argument, int from) {
            calls.append({method, argument, from});
        };
    }
    QString argumentOf(const QString& method, int window) const {
        for (const ReceivedCall& call : calls) {
            if (call.method == method && call.fromWindowId == window)
                return call.argument;
        }
        return {};
    }
};

void TestWindowServiceX11::initTestCase() {
    if (QGuiApplication::platformName() != "xcb")
        QSKIP("needs an X display");
}

void TestWindowServiceX11::opensCentredWindowAndClosesIt() {
    calls.clear();
    ProcessWindowService service;
    service.setProgram(HELPER_WINDOW_CHILD);
    service.setMethodHandler(recorder());
    const QString arguments = R"({"type":"child","highlight":"A line \"quoted\""})";
    const QString title = uniqueTitle("Highlight Form");

    const auto window = service.createWindow(arguments);
    QCOMPARE(window->id(), 1);
    window->setTitle(title);
    window->setFrame(0, 0, 400, 450);
    window->center();
    window->show();

    QTRY_VERIFY_WITH_TIMEOUT(!argumentOf("mapped", 1).isEmpty(), 15000);
    QCOMPARE(argumentOf("arguments", 1), arguments);
    // On the 1280x800 screen: (1280 - 400) / 2 and (800 - 450) / 2.
    const QRect centred(440, 175, 400, 450);
    QCOMPARE(argumentOf("mapped", 1), QString("440,175,400,450"));
    QCOMPARE(windowGeometry(title), std::optional<QRect>(centred));

    window->close();
    QTRY_COMPARE_WITH_TIMEOUT(service.openWindowCount(), 0, 10000);
    QCOMPARE(windowGeometry(title), std::nullopt);
    window->show(); // the window is gone: nothing happens
}

void TestWindowServiceX11::newHandlerReplacesOld() {
    calls.clear();
    ProcessWindowService service;
    service.setProgram(HELPER_WINDOW_CHILD);
    int oldHandlerCalls = 0;
    service.setMethodHandler([&](const QString&, const QString&, int) { ++oldHandlerCalls; });
    const auto first = service.createWindow("{}");
    const auto second = service.createWindow("{}");
    QCOMPARE(second->id(), 2);
    service.setMethodHandler(recorder());
    for (const auto& window : {first, second}) {
        window->setTitle(uniqueTitle("Window"));
        window->show();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!argumentOf("mapped", 1).isEmpty() && !argumentOf("mapped", 2).isEmpty(), 15000);
    QCOMPARE(oldHandlerCalls, 0);
    first->close();
    second->close();
    QTRY_COMPARE_WITH_TIMEOUT(service.openWindowCount(), 0, 10000);
}

void TestWindowServiceX11::childEndsWithKilledParent() {
    const QString title = uniqueTitle("Orphan");
    QProcess parent;
    parent.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    parent.start(HELPER_WINDOW_PARENT, {HELPER_WINDOW_CHILD, title});
    QVERIFY(parent.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(parent.canReadLine(), 15000);
    QCOMPARE(parent.readLine().trimmed(), QByteArray("mapped"));
    QVERIFY(windowGeometry(title).has_value());

    parent.kill(); // SIGKILL: no clean-up code of the parent runs
    QVERIFY(parent.waitForFinished());
    QTRY_VERIFY_WITH_TIMEOUT(!windowGeometry(title).has_value(), 10000);
}

QTEST_MAIN(TestWindowServiceX11)
#include "tst_window_service_x11.moc"
