/*
 * Decides when the main window is shown, hidden or closed, depending on whether a tray is
 * available. Start requests and tray actions lead to openWindow() or to the capture callback,
 * while an event filter catches the window's close. Tray availability is asked anew at each start
 * and close, not remembered.
 */
#include "app/tray_presence.h"

#include "platform/system_tray.h"
#include "platform/x11_user_time.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QWidget>

TrayPresence::TrayPresence(QWidget& window, SystemTray& tray, Capture capture, QObject* parent)
    : QObject(parent)
    , window_(window)
    , tray_(tray)
    , capture_(std::move(capture)) {
    window_.installEventFilter(this);
    tray_.show({[this] { openWindow(X11UserTime::now()); }, [this] { capture_(X11UserTime::now()); },
                [] { QCoreApplication::quit(); }});
}

bool TrayPresence::start(StartRequest request, quint32 userTime) {
    // Without a tray even a Tray request shows the window, as nothing else on screen could open
    // it.
    const bool hidden =
        (request == StartRequest::Tray || request == StartRequest::Capture) && tray_.isAvailable();
    if (!hidden) {
        window_.show();
    }
    // Independent of the window: a capture start without a tray opens both.
    if (request == StartRequest::Capture) {
        capture_(userTime);
    }
    return hidden;
}

void TrayPresence::handle(StartRequest request, quint32 userTime) {
    switch (request) {
    case StartRequest::Window:
    case StartRequest::Import: // the import's preview opens in the window
        openWindow(userTime);
        break;
    case StartRequest::Capture:
        capture_(userTime);
        break;
    case StartRequest::Tray:
        break; // already running, in the tray or not
    }
}

void TrayPresence::openWindow(quint32 userTime) {
    // Must precede showing and activating, since X11 window managers weigh the user time when
    // granting focus.
    X11UserTime::adopt(userTime);
    // show() alone would leave a minimised window minimised.
    if (window_.isMinimized()) {
        window_.showNormal();
    } else {
        window_.show();
    }
    window_.raise();
    window_.activateWindow();
}

bool TrayPresence::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &window_ || event->type() != QEvent::Close) {
        return QObject::eventFilter(watched, event);
    }
    if (tray_.isAvailable()) {
        event->ignore();
        window_.hide();
        // Returning true keeps the event from the window, whose own close handling could accept it
        // again.
        return true;
    }
    // Without a tray nothing could bring the window back: closing it ends the program, as the user expects.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    // The window handles the close normally; the queued quit runs afterwards.
    return false;
}
