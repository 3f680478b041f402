#pragma once

#include <QWidget>
#include <functional>
#include <memory>

class Clock;
class SecureStore;
struct MyAppServices;
struct ScreenContext;
namespace identity {
class IdentityClient;
}

// Seams for programs that start the desktop program under test conditions (the end-to-end harness).
// The program itself passes nothing.
struct StartHooks {
    // Where the identity client keeps its client token; the desktop keyring when not given.
    std::function<std::shared_ptr<SecureStore>()> secureStore;
    // Runs once the main window's identity client exists, before it starts.
    std::function<void(identity::IdentityClient&)> identityCreated;
    // Builds the home view of the main window root; mainHomeView() when not given.
    std::function<QWidget*(ScreenContext& context, QWidget* parent)> homeView;
    // How often kept captures are posted again; 0 for the program's default.
    int outboxRetryMilliseconds = 0;
    // The clock the main window's screens read; the machine's when not given. Outlives the program's run.
    const Clock* clock = nullptr;
};

// The main window's home view: the top-level navigation stack, whose first page is the main layout.
// Screens opened over the window (the sign-in screen, the support screens) go on this stack.
QWidget* mainHomeView(ScreenContext& context, QWidget* parent);

// One tree of the main window, as its RestartWidget builds it: the highlight storage around MyApp.
QWidget* buildMainWindowTree(const MyAppServices& services, QWidget* parent);

// The entry point of every window: a capture window when the last argument holds window arguments of
// type "child", the main window otherwise. A main window start while the program already runs hands
// its request (--tray, --capture, --import FILE, or none: the window) to the running program and ends.
// Returns the process's exit code.
int runLumiquill(int argc, char* argv[], const StartHooks& hooks = {});
