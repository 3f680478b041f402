#pragma once

#include "platform/window_service.h"

#include <QList>
#include <QStringList>

// Records what is asked of a window: "setTitle <title>", "setFrame <l>,<t>,<w>,<h>", "center",
// "show" ("show <user time>" when it has one), "close", in order.
class FakeWindowController : public WindowController {
public:
    explicit FakeWindowController(int windowId)
        : windowId(windowId) {}

    int id() const override { return windowId; }
    void setTitle(const QString& title) override { calls << QStringLiteral("setTitle %1").arg(title); }
    void setFrame(int left, int top, int width, int height) override {
        calls << QStringLiteral("setFrame %1,%2,%3,%4").arg(left).arg(top).arg(width).arg(height);
    }
    void center() override { calls << QStringLiteral("center"); }
    void show(quint32 userTime) override {
        calls << (userTime ? QStringLiteral("show %1").arg(userTime) : QStringLiteral("show"));
    }
    void close() override { calls << QStringLiteral("close"); }

    bool isClosed() const { return calls.contains(QStringLiteral("close")); }

    QStringList calls;

private:
    int windowId;
};

// Opens no window: keeps the controllers and arguments, and lets a test send method calls as a window.
class FakeWindowService : public WindowService {
public:
    std::shared_ptr<WindowController> createWindow(const QString& argumentsText) override;
    void setMethodHandler(MethodHandler handler) override { handler_ = std::move(handler); }
    void keepWindowReady(const QString& argumentsText) override { readyArguments << argumentsText; }

    // Delivers a method call as if window `fromWindowId` had sent it; false when no handler is set.
    bool sendMethodCall(int fromWindowId, const QString& method, const QString& argument);

    QList<std::shared_ptr<FakeWindowController>> windows;
    QStringList arguments;      // of each createWindow(), in order
    QStringList readyArguments; // of each keepWindowReady(), in order

private:
    MethodHandler handler_;
};
