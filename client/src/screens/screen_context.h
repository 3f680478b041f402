#pragma once

#include "core/app_events.h"
#include "core/clock.h"
#include "identity/identity_error.h"
#include "service/backend.h"

#include <QWidget>
#include <functional>
#include <optional>

class KeyUnshifter;
class LoginStartup;
namespace identity {
class IdentityClient;
}

// What only the application can do for a screen: build the main layout and end the session.
class AppShell {
public:
    using SignOutDone = std::function<void(const std::optional<identity::IdentityError>&)>;

    virtual ~AppShell() = default;
    // A fresh main layout (the four tabs), for a screen that returns the user to it.
    virtual QWidget* createMainLayout() = 0;
    // Signs out and, once that is done and `from` still exists, rebuilds the main window. `done` gets
    // the sign-out's error, if any (nothing is rebuilt then).
    virtual void signOut(QWidget* from, SignOutDone done) = 0;
};

// Everything a screen works with, handed to its constructor and outliving every screen: the backend as
// the signed-in user sees it, the identity client (the session and its changes), a clock, the app-wide
// event channels, the application shell, the keyboard layout's answer to which key a shifted key is
// and the switch for starting at login. Screens look nothing up elsewhere.
struct ScreenContext {
    Backend& backend;
    identity::IdentityClient& identity;
    const Clock& clock;
    AppEvents events;
    AppShell& shell;
    const KeyUnshifter& keys;
    LoginStartup& loginStartup;
};
