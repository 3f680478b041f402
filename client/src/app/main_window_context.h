#pragma once

#include "core/clock.h"
#include "core/key_unshifter.h"
#include "core/login_startup.h"
#include "screens/screen_context.h"
#include "service/backend.h"

#include <memory>

namespace identity {
class IdentityClient;
}

// The main window's ScreenContext and what stands behind it: the resource services bound to the
// identity client's session, the machine's clock, the program's event channels, the shell (the
// main layout, sign-out followed by a restart of the window), the platform's keyboard layout and its
// start at login. Lives as long as the main window.
class MainWindowContext final : public AppShell, public SessionTokenSource {
public:
    MainWindowContext(identity::IdentityClient& identity, Backend::Services services);

    ScreenContext& context() { return context_; }

    QWidget* createMainLayout() override;
    void signOut(QWidget* from, SignOutDone done) override;
    std::optional<QString> sessionToken() const override;

    // The program's own services (the modules' app-wide clients).
    static Backend::Services restServices();

private:
    identity::IdentityClient& identity_;
    SystemClock clock_;
    Backend backend_;
    std::unique_ptr<KeyUnshifter> keys_;
    std::unique_ptr<LoginStartup> loginStartup_;
    ScreenContext context_;
};
