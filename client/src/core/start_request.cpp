#include "core/start_request.h"

namespace {

constexpr auto kTray = QLatin1StringView("--tray");
constexpr auto kCapture = QLatin1StringView("--capture");

} // namespace

StartRequest startRequestFromArguments(const QStringList& arguments) {
    StartRequest request = StartRequest::Window;
    for (const QString& argument : arguments) {
        if (argument == kTray)
            request = StartRequest::Tray;
        else if (argument == kCapture)
            request = StartRequest::Capture;
    }
    return request;
}

QString startRequestMessage(StartRequest request) {
    switch (request) {
    case StartRequest::Tray:
        return QStringLiteral("tray");
    case StartRequest::Capture:
        return QStringLiteral("capture");
    case StartRequest::Window:
        break;
    }
    return QStringLiteral("window");
}

StartRequest startRequestFromMessage(const QString& message) {
    if (message == u"tray")
        return StartRequest::Tray;
    if (message == u"capture")
        return StartRequest::Capture;
    return StartRequest::Window;
}
