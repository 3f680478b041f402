#include "platform/process_window_service.h"

#include "platform/window_protocol.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QProcess>
#include <QTimer>
#include <utility>

namespace {

using WindowProtocol::Command;

// How long a child may take to quit once its input is closed, when the service ends.
constexpr int kChildExitMilliseconds = 2000;
// How long after a window was handed out the next ready child starts.
constexpr int kReadyWindowDelayMilliseconds = 100;

class ProcessWindowController : public WindowController {
public:
    ProcessWindowController(int windowId, QProcess* process_)
        : windowId(windowId)
        , process(process_) {}

    int id() const override { return windowId; }
    void setTitle(const QString& title) override { send({Command::Kind::SetTitle, title, {}}); }
    void setFrame(int left, int top, int width, int height) override {
        send({Command::Kind::SetFrame, {}, QRect(left, top, width, height)});
    }
    void center() override { send({Command::Kind::Center, {}, {}}); }
    void show(quint32 userTime) override { send({Command::Kind::Show, {}, {}, {}, userTime}); }
    void close() override {
        send({Command::Kind::Close, {}, {}});
        // End of input ends the child as well, should it have missed the command.
        if (process)
            process->closeWriteChannel();
    }

private:
    void send(const Command& command) {
        // QProcess buffers what is written while the child is still starting.
        if (process && process->isWritable())
            process->write(WindowProtocol::encodeCommand(command));
    }

    int windowId;
    QPointer<QProcess> process;
};

} // namespace

ProcessWindowService::ProcessWindowService(QString launchArguments, QObject* parent)
    : QObject(parent)
    , programPath(QCoreApplication::applicationFilePath())
    , launchArguments_(std::move(launchArguments)) {}

ProcessWindowService::~ProcessWindowService() {
    // Closing stdin lets each child close its window and quit on its own. A child is given a moment for
    // that before it is killed, so ending the service leaves no process behind, and no warning from a
    // QProcess destroyed while its child runs.
    for (const QPointer<QProcess>& process : std::as_const(processes)) {
        if (process) {
            process->disconnect(this);
            process->closeWriteChannel();
        }
    }
    const QDeadlineTimer deadline(kChildExitMilliseconds);
    for (const QPointer<QProcess>& process : std::as_const(processes)) {
        if (process && !process->waitForFinished(int(deadline.remainingTime()))) {
            process->kill();
            process->waitForFinished();
        }
    }
}

std::shared_ptr<WindowController> ProcessWindowService::createWindow(const QString& argumentsText) {
    int windowId = takeReadyWindow();
    if (windowId != 0)
        sendArguments(*processes.value(windowId), argumentsText);
    else
        windowId = startProcess(argumentsText);
    scheduleReadyWindow();
    return std::make_shared<ProcessWindowController>(windowId, processes.value(windowId));
}

void ProcessWindowService::keepWindowReady(const QString& argumentsText) {
    if (readyArguments)
        return;
    readyArguments = argumentsText;
    startReadyWindow();
}

qint64 ProcessWindowService::readyProcessId() const {
    const QProcess* process = processes.value(readyWindowId);
    return process ? process->processId() : 0;
}

int ProcessWindowService::startProcess(const QString& argumentsText) {
    const int windowId = nextWindowId++;
    auto* process = new QProcess(this);
    process->setProgram(programPath);
    process->setArguments({launchArguments_});
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(process, &QProcess::readyReadStandardOutput, this,
            [this, windowId] { readMethodCalls(windowId); });
    connect(process, &QProcess::errorOccurred, this, [this, process, windowId](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        qWarning().noquote() << "Window" << windowId << "could not be started:" << process->errorString();
        forgetProcess(windowId); // no finished() follows
    });
    connect(process, &QProcess::finished, this, [this, windowId] { forgetProcess(windowId); });
    processes.insert(windowId, process);
    process->start();
    sendArguments(*process, argumentsText);
    return windowId;
}

void ProcessWindowService::sendArguments(QProcess& process, const QString& argumentsText) {
    // QProcess buffers what is written while the child is still starting.
    if (process.isWritable())
        process.write(WindowProtocol::encodeCommand({Command::Kind::SetArguments, {}, {}, argumentsText}));
}

int ProcessWindowService::takeReadyWindow() {
    const int windowId = std::exchange(readyWindowId, 0);
    const QProcess* process = processes.value(windowId);
    if (!process)
        return 0;
    if (process->state() == QProcess::NotRunning) {
        forgetProcess(windowId);
        return 0;
    }
    return windowId;
}

void ProcessWindowService::scheduleReadyWindow() {
    if (!readyArguments || readyWindowId != 0 || std::exchange(readyWindowScheduled, true))
        return;
    // Not at once: the window just opened shows its first frame meanwhile, without a child starting up
    // next to it.
    QTimer::singleShot(kReadyWindowDelayMilliseconds, this, [this] {
        readyWindowScheduled = false;
        startReadyWindow();
    });
}

void ProcessWindowService::startReadyWindow() {
    if (readyWindowId != 0)
        return;
    const int windowId = startProcess(*readyArguments);
    if (processes.contains(windowId)) // not when it failed to start at once
        readyWindowId = windowId;
}

void ProcessWindowService::forgetProcess(int windowId) {
    // A ready child that ended is not started again here, so one that cannot start is not retried in a
    // loop; the next window opened schedules another.
    if (windowId == readyWindowId)
        readyWindowId = 0;
    pendingOutput.remove(windowId);
    if (QProcess* process = processes.take(windowId))
        process->deleteLater();
}

void ProcessWindowService::readMethodCalls(int windowId) {
    QProcess* process = processes.value(windowId);
    if (!process)
        return;
    QByteArray& buffer = pendingOutput[windowId];
    buffer += process->readAllStandardOutput();
    for (const QByteArray& line : WindowProtocol::takeLines(buffer)) {
        const std::optional<WindowProtocol::MethodCall> call = WindowProtocol::decodeMethodCall(line);
        if (!call) {
            qWarning() << "Window" << windowId << "sent a line that is not a method call";
            continue;
        }
        // Only the main window (this process) takes method calls; windows do not call each other.
        if (call->target != 0) {
            qWarning() << "Window" << windowId << "called unknown window" << call->target;
            continue;
        }
        // The handler may replace itself; call a copy.
        if (MethodHandler handler = methodHandler)
            handler(call->method, call->argument, windowId);
    }
}
