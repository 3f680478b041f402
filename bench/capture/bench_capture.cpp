// Measures the capture path on a real X server with the real program:
//  - main window: process start until its window "Lumiquill" is mapped;
//  - capture: `xdotool key alt+shift+1` until the window "Highlight Form" is mapped (20 presses);
//  - peak resident memory (VmHWM) of the main window process and of one capture window process.
// Windows are found by polling `xdotool search`, so figures include up to one poll (~5 ms) of slack.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>

namespace {

QString run(const QString& program, const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.start(program, args);
    if (!input.isNull()) {
        p.write(input);
        p.closeWriteChannel();
    }
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString visibleWindow(const QString& name) {
    return run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", name}).section('\n', -1);
}

// Milliseconds until a visible window called `name` exists, or -1 after 10 s.
double waitForWindow(const QString& name, const QElapsedTimer& since) {
    while (since.elapsed() < 10000) {
        if (!visibleWindow(name).isEmpty())
            return double(since.nsecsElapsed()) / 1e6;
    }
    return -1;
}

long peakKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

qint64 childPid(qint64 pid) {
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (!children.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> pids = children.readAll().trimmed().split(' ');
    return pids.isEmpty() || pids.last().isEmpty() ? -1 : pids.last().toLongLong();
}

double percentile(QList<double> values, double p) {
    std::sort(values.begin(), values.end());
    const qsizetype index = std::min(values.size() - 1, qsizetype(p * double(values.size() - 1) + 0.5));
    return values[index];
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariable("DISPLAY").isEmpty()) {
        std::fprintf(stderr, "bench_capture needs an X server (DISPLAY)\n");
        return 2;
    }
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("QT_QPA_PLATFORM", "xcb");

    QProcess main;
    main.setProcessEnvironment(env);
    main.setStandardOutputFile(QProcess::nullDevice());
    main.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer start;
    start.start();
    main.start(QStringLiteral(LUMIQUILL_PROGRAM), {});
    const double firstFrame = waitForWindow(QStringLiteral("^Lumiquill$"), start);
    if (firstFrame < 0) {
        std::fprintf(stderr, "the main window did not appear\n");
        return 1;
    }
    QThread::msleep(1000); // the hotkey is registered after the first frame

    run(QStringLiteral("xclip"), {"-selection", "clipboard"}, "A passage worth keeping");
    QList<double> latencies;
    long capturePeak = -1;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer press;
        press.start();
        run(QStringLiteral("xdotool"), {"key", "alt+shift+1"});
        const double ms = waitForWindow(QStringLiteral("^Highlight Form$"), press);
        if (ms < 0) {
            std::fprintf(stderr, "press %d: no capture window\n", i + 1);
            return 1;
        }
        latencies << ms;
        QThread::msleep(300);
        capturePeak = std::max(capturePeak, peakKiB(childPid(main.processId())));
        const QString id = visibleWindow(QStringLiteral("^Highlight Form$"));
        run(QStringLiteral("xdotool"), {"windowfocus", "--sync", id});
        run(QStringLiteral("xdotool"), {"key", "Return"}); // saves; the main window closes it
        QElapsedTimer closing;
        closing.start();
        while (!visibleWindow(QStringLiteral("^Highlight Form$")).isEmpty() && closing.elapsed() < 5000)
            QThread::msleep(20);
    }
    const long mainPeak = peakKiB(main.processId());
    main.terminate();
    main.waitForFinished(5000);

    std::printf("main window start to first frame: %.1f ms\n", firstFrame);
    std::printf("key press to capture window mapped (20 presses): median %.1f ms, p90 %.1f ms\n",
                percentile(latencies, 0.5), percentile(latencies, 0.9));
    std::printf("peak memory (VmHWM): main window %ld KiB, capture window %ld KiB\n", mainPeak, capturePeak);
    return 0;
}
