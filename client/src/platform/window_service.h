#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

// A secondary top-level window, as seen from the window that opened it. Requests are sent in order
// and not waited for; once the window is gone they do nothing.
class WindowController {
public:
    virtual ~WindowController() = default;
    // The main window is 0; secondary windows count up from 1.
    virtual int id() const = 0;
    virtual void setTitle(const QString& title) = 0;
    // Position and size of the window's contents, in logical pixels.
    virtual void setFrame(int left, int top, int width, int height) = 0;
    // Centres the window on its screen.
    virtual void center() = 0;
    // `userTime` is the user time of the action that asked for the window (see GlobalHotkeyService), or
    // 0: with it the window takes the keyboard focus even where the window manager prevents focus
    // stealing, as the user asked for it.
    virtual void show(quint32 userTime) = 0;
    virtual void close() = 0;
};

// Opens secondary windows, each running the program anew, and receives their method calls.
class WindowService {
public:
    // Called for each method call a secondary window addresses to this (the main) window.
    using MethodHandler =
        std::function<void(const QString& method, const QString& argument, int fromWindowId)>;

    virtual ~WindowService() = default;
    // Starts a window that receives `argumentsText` as its window arguments.
    virtual std::shared_ptr<WindowController> createWindow(const QString& argumentsText) = 0;
    // From now on keeps one window started ahead of time, hidden, with `argumentsText`; createWindow()
    // takes it and hands it its own arguments, so the window opens without the program's start-up.
    // Calling it again while a window is kept ready changes nothing.
    virtual void keepWindowReady(const QString& argumentsText) = 0;
    // Replaces the handler set before.
    virtual void setMethodHandler(MethodHandler handler) = 0;
};
