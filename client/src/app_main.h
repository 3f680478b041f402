#pragma once

#include <QWidget>
#include <functional>
#include <memory>

class SecureStore;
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
    // Builds the home view of the main window root; the main layout when not given.
    std::function<QWidget*(QWidget* parent)> homeView;
    // How often kept captures are posted again; 0 for the program's default.
    int outboxRetryMilliseconds = 0;
};

// The entry point of every window: a capture window when the last argument holds window arguments of
// type "child", the main window otherwise. Returns the process's exit code.
int runLumiquill(int argc, char* argv[], const StartHooks& hooks = {});
