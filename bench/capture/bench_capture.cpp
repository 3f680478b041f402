// Measures the capture path on a real X server with the real program:
//  - main window: process start until its window "Lumiquill" is mapped;
//  - capture: the press of Alt+Shift+1 until the window "Highlight Form" is mapped (20 presses, a
//    capture saved with Enter after each);
//  - capture command: `lumiquill --capture` started (what a desktop shortcut runs where the program
//    cannot take the key combination itself) until the running program's capture window is mapped (20
//    runs, saved the same way);
//  - peak resident memory (VmHWM) of the main window process and of the capture window processes.
// The keys are pressed through XTest and windows are seen through X structure events (see XDisplay):
// a figure starts at the key press itself and ends when the X server maps the window.
#include "x_display.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <xcb/xcb.h>

namespace {

constexpr uint32_t kAltL = 0xffe9;
constexpr uint32_t kShiftL = 0xffe1;
constexpr uint32_t kOne = 0x31;
constexpr uint32_t kReturn = 0xff0d;
constexpr int kPresses = 20;

void setClipboard(const QByteArray& text) {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {"-selection", "clipboard"});
    xclip.write(text);
    xclip.closeWriteChannel();
    xclip.waitForFinished(10000);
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

// The highest peak among the child processes of `pid`: the capture window shown, not the one the main
// window keeps ready next to it (which has drawn nothing yet).
long childrenPeakKiB(qint64 pid) {
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (!children.open(QIODevice::ReadOnly))
        return -1;
    long peak = -1;
    for (const QByteArray& child : children.readAll().trimmed().split(' '))
        if (!child.isEmpty())
            peak = std::max(peak, peakKiB(child.toLongLong()));
    return peak;
}

double percentile(QList<double> values, double p) {
    std::sort(values.begin(), values.end());
    const qsizetype index = std::min(values.size() - 1, qsizetype(p * double(values.size() - 1) + 0.5));
    return values[index];
}

double milliseconds(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// Saves the capture in `window` with Enter (Save has the focus) and waits until the main window has
// closed it.
bool saveAndWaitForClose(XDisplay& display, xcb_window_t window) {
    display.focus(window);
    QElapsedTimer unused;
    display.pressChord({kReturn}, unused);
    return display.waitForUnmapped(window, QDeadlineTimer(5000));
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    XDisplay display;
    if (!display.isUsable()) {
        std::fprintf(stderr, "bench_capture needs an X server with XTest (DISPLAY)\n");
        return 2;
    }
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("QT_QPA_PLATFORM", "xcb");
    // A runtime folder of its own: a program the user runs on this display would otherwise take the starts.
    const QString runtime = home.filePath("runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert("XDG_RUNTIME_DIR", runtime);

    QProcess main;
    main.setProcessEnvironment(env);
    main.setStandardOutputFile(QProcess::nullDevice());
    main.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer start;
    start.start();
    main.start(QStringLiteral(LUMIQUILL_PROGRAM), {});
    if (!display.waitForMapped(QStringLiteral("Lumiquill"), QDeadlineTimer(10000))) {
        std::fprintf(stderr, "the main window did not appear\n");
        return 1;
    }
    const double firstFrame = milliseconds(start);
    QThread::msleep(1000); // the hotkey is registered after the first frame

    setClipboard("A passage worth keeping");
    QList<double> latencies;
    long capturePeak = -1;
    for (int i = 0; i < kPresses; ++i) {
        QElapsedTimer press;
        display.pressChord({kAltL, kShiftL, kOne}, press);
        const xcb_window_t window =
            display.waitForMapped(QStringLiteral("Highlight Form"), QDeadlineTimer(10000));
        if (!window) {
            std::fprintf(stderr, "press %d: no capture window\n", i + 1);
            return 1;
        }
        latencies << milliseconds(press);
        QThread::msleep(300);
        capturePeak = std::max(capturePeak, childrenPeakKiB(main.processId()));
        if (!saveAndWaitForClose(display, window))
            std::fprintf(stderr, "press %d: the capture window did not close after Enter\n", i + 1);
    }

    QList<double> commandLatencies;
    for (int i = 0; i < kPresses; ++i) {
        QProcess command;
        command.setProcessEnvironment(env);
        command.setStandardOutputFile(QProcess::nullDevice());
        command.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer run;
        run.start();
        command.start(QStringLiteral(LUMIQUILL_PROGRAM), {"--capture"});
        const xcb_window_t window =
            display.waitForMapped(QStringLiteral("Highlight Form"), QDeadlineTimer(10000));
        if (!window) {
            std::fprintf(stderr, "capture command %d: no capture window\n", i + 1);
            return 1;
        }
        commandLatencies << milliseconds(run);
        command.waitForFinished(5000);
        QThread::msleep(300);
        if (!saveAndWaitForClose(display, window))
            std::fprintf(stderr, "capture command %d: the capture window did not close after Enter\n", i + 1);
    }
    const long mainPeak = peakKiB(main.processId());
    main.terminate();
    main.waitForFinished(5000);

    std::printf("main window start to first frame: %.1f ms\n", firstFrame);
    std::printf("key press to capture window mapped (%d presses): median %.1f ms, p90 %.1f ms\n", kPresses,
                percentile(latencies, 0.5), percentile(latencies, 0.9));
    std::printf(
        "`lumiquill --capture` start to capture window mapped (%d runs): median %.1f ms, p90 %.1f ms\n",
        kPresses, percentile(commandLatencies, 0.5), percentile(commandLatencies, 0.9));
    std::printf("peak memory (VmHWM): main window %ld KiB, capture window %ld KiB\n", mainPeak, capturePeak);
    return 0;
}
