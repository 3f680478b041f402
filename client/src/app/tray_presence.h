#pragma once

#include "core/start_request.h"

#include <QObject>
#include <QtGlobal>
#include <functional>

class QWidget;
class SystemTray;

// How the main window comes and goes while the program lives on in the tray. Closing the window hides
// it when the desktop has a tray (the program, its icon and its key combination stay), and quits where
// there is none. A start's request, this process's own or a later start's, shows the window (also for an
// import, whose preview the window then opens) or opens a capture window.
class TrayPresence : public QObject {
    Q_OBJECT
public:
    // Opens a capture window with the clipboard's text, shown with the given user time.
    using Capture = std::function<void(quint32 userTime)>;

    // `window` and `tray` must outlive this. Puts the icon into the tray.
    TrayPresence(QWidget& window, SystemTray& tray, Capture capture, QObject* parent = nullptr);

    // This process's own start: the window, unless asked to start in the tray (or to capture) and a tray
    // is there. `userTime` is the start's user time (see X11UserTime::now). Returns whether the window
    // stays hidden.
    bool start(StartRequest request, quint32 userTime);
    // A later start's request: the window comes back, raised and focused, or a capture window opens.
    void handle(StartRequest request, quint32 userTime);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openWindow(quint32 userTime);

    QWidget& window_;
    SystemTray& tray_;
    Capture capture_;
};
