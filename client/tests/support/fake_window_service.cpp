/*
 * Numbers fake windows from 1 in creation order and passes method calls to the handler.
 */
#include "fake_window_service.h"

std::shared_ptr<WindowController> FakeWindowService::createWindow(const QString& argumentsText) {
    auto window = std::make_shared<FakeWindowController>(int(windows.size()) + 1);
    windows << window;
    arguments << argumentsText;
    return window;
}

bool FakeWindowService::sendMethodCall(int fromWindowId, const QString& method, const QString& argument) {
    if (!handler_)
        return false;
    // Called through a copy, so the handler may replace handler_ while running.
    MethodHandler handler = handler_;
    handler(method, argument, fromWindowId);
    return true;
}
