// Test helper: a main window process that opens one child window, keeps another ready, and prints
// "mapped" once the child reports its window. The test then kills this process.
// Usage: helper_window_parent <child program> <window title>
#include "platform/process_window_service.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 3)
        return 2;
    ProcessWindowService service(QStringLiteral(R"({"type":"child"})"));
    service.setProgram(arguments[1]);
    service.setMethodHandler([](const QString& method, const QString&, int) {
        if (method == "mapped") {
            std::puts("mapped");
            std::fflush(stdout);
        }
    });
    const auto window = service.createWindow(R"({"type":"child","highlight":""})");
    service.keepWindowReady(R"({"type":"child","highlight":""})");
    window->setTitle(arguments[2]);
    window->setFrame(0, 0, 200, 100);
    window->show(0);
    return app.exec();
}
