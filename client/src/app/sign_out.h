#pragma once

#include "identity/identity_error.h"

#include <QWidget>
#include <functional>
#include <optional>

namespace identity {
class IdentityClient;
}

// Signs the user out and restarts the main window. With exactly one session on the client it signs out
// of the client altogether; with several, only of the active one. Once that is done, and if `from` still
// exists, RestartWidget::restartApp(from) rebuilds the window so that nothing of the user stays on screen.
// `done` gets the sign-out's error, if any (no restart then); it shows no message of its own.
void signOut(QWidget* from, identity::IdentityClient* client,
             std::function<void(const std::optional<identity::IdentityError>&)> done = {});
