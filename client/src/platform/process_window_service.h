#pragma once

#include "platform/window_service.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <optional>

class QProcess;

// Secondary windows as child processes of this program. Each child is started with the same launch
// argument, which marks it as a window and carries nothing of its own, and gets its window arguments as
// the first command on its stdin: they may hold the user's text, which the process list shows to every
// local user and whose length the command line limits. Each child talks over its own stdin/stdout
// pipes (see WindowProtocol); its stderr is this process's. Private to the two processes: there is no
// socket or name another program could reach. A child ends when this service, or this process, goes
// away: its stdin reaches end of file.
//
// Starting a child costs the program's whole start-up (linking, connecting to the display, fonts), far
// more than showing a window. With keepWindowReady() one child is started ahead of time and waits,
// hidden, for its arguments; the next window is that child, and a new one is started a moment later.
class ProcessWindowService : public QObject, public WindowService {
public:
    // `launchArguments` is the last start argument of every child.
    explicit ProcessWindowService(QString launchArguments, QObject* parent = nullptr);
    ~ProcessWindowService() override;

    // The program started for each window: by default this program itself.
    void setProgram(const QString& program) { programPath = program; }
    QString program() const { return programPath; }

    std::shared_ptr<WindowController> createWindow(const QString& argumentsText) override;
    void setMethodHandler(MethodHandler handler) override { methodHandler = std::move(handler); }
    void keepWindowReady(const QString& argumentsText) override;

    // The windows handed out whose process still runs; the one kept ready is not among them.
    int openWindowCount() const { return int(processes.size()) - (readyWindowId != 0); }
    // The process id of the child kept ready, or 0 when there is none (yet).
    qint64 readyProcessId() const;

private:
    int startProcess(const QString& argumentsText);
    static void sendArguments(QProcess& process, const QString& argumentsText);
    // The ready child's window id, now handed out, or 0 when no ready child is running.
    int takeReadyWindow();
    void scheduleReadyWindow();
    void startReadyWindow();
    void forgetProcess(int windowId);
    void readMethodCalls(int windowId);

    QString programPath;
    QString launchArguments_;
    MethodHandler methodHandler;
    int nextWindowId = 1;
    QHash<int, QPointer<QProcess>> processes;
    QHash<int, QByteArray> pendingOutput;
    // keepWindowReady(): the arguments ready children start with, and the one waiting (0: none).
    std::optional<QString> readyArguments;
    int readyWindowId = 0;
    bool readyWindowScheduled = false;
};
