#include "environment.h"
#include "window_mode.h"

#include <QCoreApplication>
#include <cstdio>

// The entry point of every window: the main window, and each capture window, which receives its window
// arguments as the last start argument.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Lumiquill"));
    QCoreApplication::setApplicationName(QStringLiteral("Lumiquill"));
    try {
        Environment::load();
        const WindowMode mode = windowModeFromArguments(QCoreApplication::arguments().mid(1));
        if (mode.capture)
            std::fprintf(stderr, "Capture window requested\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Lumiquill cannot start: %s\n", e.what());
        return 1;
    }
    return 0;
}
