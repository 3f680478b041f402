#pragma once

#include "window_service.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class QProcess;

// Secondary windows as child processes of this program. Each child gets the window arguments as its
// last argument and talks over its own stdin/stdout pipes (see WindowProtocol); its stderr is this
// process's. Private to the two processes: there is no socket or name another program could reach.
// A child ends when this service, or this process, goes away: its stdin reaches end of file.
class ProcessWindowService : public QObject, public WindowService {
public:
    explicit ProcessWindowService(QObject* parent = nullptr);
    ~ProcessWindowService() override;

    // The program started for each window: by default this program itself.
    void setProgram(const QString& program) { programPath = program; }
    QString program() const { return programPath; }

    std::shared_ptr<WindowController> createWindow(const QString& argumentsText) override;
    void setMethodHandler(MethodHandler handler) override { methodHandler = std::move(handler); }

    // The windows whose process still runs.
    int openWindowCount() const { return int(processes.size()); }

private:
    void readMethodCalls(int windowId);

    QString programPath;
    MethodHandler methodHandler;
    int nextWindowId = 1;
    QHash<int, QPointer<QProcess>> processes;
    QHash<int, QByteArray> pendingOutput;
};
