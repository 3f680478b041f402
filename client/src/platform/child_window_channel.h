#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <functional>
#include <unistd.h>

class QSocketNotifier;
class QWidget;

// The child's end of the window pipe: applies the main window's commands to this process's top-level
// widget, in the order they arrive, and sends method calls to other windows. Reads stdin through a
// socket notifier on the event loop, so nothing delays the window's first frame.
class ChildWindowChannel : public QObject {
public:
    // The file descriptors are stdin and stdout unless a test passes a pipe.
    explicit ChildWindowChannel(QWidget* window, int inputFd = STDIN_FILENO, int outputFd = STDOUT_FILENO,
                                QObject* parent = nullptr);

    // Sends a method call to window `targetId` (0 is the main window); does not wait for it.
    void invokeMethod(int targetId, const QString& method, const QString& argument);

    // Runs when the input ends, i.e. the main window went away. By default the window closes and
    // the application quits.
    void setEndOfInputHandler(std::function<void()> handler) { endOfInput = std::move(handler); }

    // Runs when the main window hands over window arguments: a window started ahead of time gets its
    // arguments this way, before it is shown. Without a handler they are ignored.
    void setArgumentsHandler(std::function<void(const QString&)> handler) {
        argumentsHandler = std::move(handler);
    }

private:
    void readInput();
    void applyLine(const QByteArray& line);
    void show(quint32 userTime);
    void centerWindow();

    QPointer<QWidget> window;
    int inputFd;
    int outputFd;
    QSocketNotifier* notifier;
    QByteArray pending;
    std::function<void()> endOfInput;
    std::function<void(const QString&)> argumentsHandler;
};
