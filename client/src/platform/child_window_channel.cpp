/*
 * Carries line-based commands from the main window to this process's widget and method calls back
 * out. The socket notifier runs readInput, which collects bytes in pending, takes lines from it
 * and passes them one by one to applyLine. The end of the input is handled once, through a handler
 * that can be replaced. Calls to other windows bypass the event loop and are written straight to
 * the output descriptor.
 */
#include "platform/child_window_channel.h"

#include "platform/window_protocol.h"
#include "platform/x11_user_time.h"

#include <QApplication>
#include <QDebug>
#include <QScreen>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>

ChildWindowChannel::ChildWindowChannel(QWidget* window_, int inputFd_, int outputFd_, QObject* parent)
    : QObject(parent)
    , window(window_)
    , inputFd(inputFd_)
    , outputFd(outputFd_)
    , notifier(new QSocketNotifier(inputFd_, QSocketNotifier::Read, this)) {
    // The default until setEndOfInputHandler replaces it. The widget is held by a QPointer, so it
    // may already be gone here.
    endOfInput = [this] {
        if (window)
            window->close();
        QCoreApplication::quit();
    };
    connect(notifier, &QSocketNotifier::activated, this, &ChildWindowChannel::readInput);
}

void ChildWindowChannel::readInput() {
    char chunk[4096];
    const ssize_t count = ::read(inputFd, chunk, sizeof chunk);
    // An interrupted or empty read is not the end of the input; the notifier fires again when
    // there is something to read.
    if (count < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (count <= 0) {
        // A closed pipe stays readable, so an enabled notifier would fire again and again and run
        // the handler each time.
        notifier->setEnabled(false);
        if (endOfInput)
            endOfInput();
        return;
    }
    // A read can stop in the middle of a line, so pending outlives this call.
    pending.append(chunk, count);
    for (const QByteArray& line : WindowProtocol::takeLines(pending))
        applyLine(line);
}

void ChildWindowChannel::applyLine(const QByteArray& line) {
    using Kind = WindowProtocol::Command::Kind;
    const std::optional<WindowProtocol::Command> command = WindowProtocol::decodeCommand(line);
    if (!command) {
        qWarning() << "Window channel: ignoring a line that is not a command";
        return;
    }
    if (!window)
        return;
    switch (command->kind) {
    case Kind::SetTitle:
        window->setWindowTitle(command->title);
        break;
    case Kind::SetFrame:
        window->setGeometry(command->frame);
        break;
    case Kind::Center:
        centerWindow();
        break;
    case Kind::Show:
        show(command->userTime);
        break;
    case Kind::Close:
        window->close();
        break;
    case Kind::SetArguments:
        if (argumentsHandler)
            argumentsHandler(command->arguments);
        break;
    }
}

void ChildWindowChannel::show(quint32 userTime) {
    // Without the user's time this process's own is old (see X11UserTime): the window manager may map
    // the window behind the focused one, or without the focus, and Enter would go elsewhere.
    X11UserTime::adopt(userTime);
    window->show();
    // With no user time the window is shown but neither raised nor activated, so it makes no claim
    // to the focus.
    if (userTime == 0)
        return;
    // Asked for once the window is mapped (Qt defers it until then), so the window manager focuses it
    // even where it maps new windows without the focus.
    window->raise();
    window->activateWindow();
}

void ChildWindowChannel::centerWindow() {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // frameGeometry includes the title bar and borders, and move places the frame's corner, so the
    // two match. An 800x600 frame on a 1920x1040 area at the origin lands at (560, 220).
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

void ChildWindowChannel::invokeMethod(int targetId, const QString& method, const QString& argument) {
    const QByteArray line = WindowProtocol::encodeMethodCall({targetId, method, argument});
    qsizetype written = 0;
    // write may take only part of the line, so each round continues after the bytes already sent.
    while (written < line.size()) {
        const ssize_t count = ::write(outputFd, line.constData() + written, size_t(line.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            qWarning() << "Window channel: the main window is gone; the call is dropped";
            return;
        }
        written += count;
    }
}
