#pragma once
// Shared by the tests that drive the program on a real X display: the X tools they run, a window
// manager of the test's own, and stopping a child program.

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

namespace X11Desktop {

// Runs an X tool to completion, writing `input` to it when given; its output, trimmed.
inline QString toolOutput(const QString& program, const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.start(program, args);
    if (!input.isNull()) {
        p.write(input);
        p.closeWriteChannel();
    }
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Ids of the visible windows whose name is exactly `title`.
inline QStringList visibleWindowsNamed(const QString& title) {
    return toolOutput(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^" + title + "$"})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Whether a window manager runs: the window it names on the root window exists and names itself
// (EWMH). A window manager that ended may leave the root's property behind.
inline bool windowManagerRuns() {
    const auto checkWindow = [](const QStringList& where) {
        const QString line =
            toolOutput(QStringLiteral("xprop"), where + QStringList{"_NET_SUPPORTING_WM_CHECK"});
        return QRegularExpression(QStringLiteral("window id # (0x[0-9a-f]+)")).match(line).captured(1);
    };
    const QString window = checkWindow({"-root"});
    return !window.isEmpty() && checkWindow({"-id", window}) == window;
}

// Starts `program` as the window manager of a display that has none; true once it manages it.
inline bool startWindowManager(QProcess& process, const QString& program) {
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, program == u"openbox" ? QStringList{"--sm-disable"} : QStringList{});
    return process.waitForStarted(10000) && QTest::qWaitFor(windowManagerRuns, 10000);
}

// Asks a child program to end, and ends it when it has not within `graceMs`.
inline void stop(QProcess& process, int graceMs = 5000) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(graceMs))
        process.kill();
    process.waitForFinished(5000);
}

} // namespace X11Desktop
