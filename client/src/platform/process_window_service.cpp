#include "process_window_service.h"

#include "window_protocol.h"

#include <QCoreApplication>
#include <QDebug>
#include <QProcess>

namespace {

using WindowProtocol::Command;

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
    void show() override { send({Command::Kind::Show, {}, {}}); }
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

ProcessWindowService::ProcessWindowService(QObject* parent)
    : QObject(parent)
    , programPath(QCoreApplication::applicationFilePath()) {}

ProcessWindowService::~ProcessWindowService() {
    // Closing stdin lets each child close its window and quit on its own; QProcess then ends any child
    // that is still there when it is destroyed.
    for (const QPointer<QProcess>& process : std::as_const(processes)) {
        if (process) {
            process->disconnect(this);
            process->closeWriteChannel();
        }
    }
}

std::shared_ptr<WindowController> ProcessWindowService::createWindow(const QString& argumentsText) {
    const int windowId = nextWindowId++;
    auto* process = new QProcess(this);
    process->setProgram(programPath);
    process->setArguments({argumentsText});
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(process, &QProcess::readyReadStandardOutput, this,
            [this, windowId] { readMethodCalls(windowId); });
    connect(process, &QProcess::errorOccurred, this, [process, windowId](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            qWarning().noquote() << "Window" << windowId << "could not be started:" << process->errorString();
    });
    connect(process, &QProcess::finished, this, [this, process, windowId] {
        processes.remove(windowId);
        pendingOutput.remove(windowId);
        process->deleteLater();
    });
    processes.insert(windowId, process);
    process->start();
    return std::make_shared<ProcessWindowController>(windowId, process);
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
