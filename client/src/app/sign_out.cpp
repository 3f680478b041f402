/*
 * Chooses between signing out of the whole client and of one session, then sends each outcome
 * through one completion handler. Early failures take that same path, so the caller's callback
 * hears of them too. A successful result queues the window's restart before the callback runs.
 */
#include "app/sign_out.h"

#include "app/restart_widget.h"
#include "identity/identity_client.h"

#include <QPointer>

void signOut(QWidget* from, identity::IdentityClient* client,
             std::function<void(const std::optional<identity::IdentityError>&)> done) {
    auto finish = [view = QPointer<QWidget>(from),
                   done = std::move(done)](const identity::IdentityResult<identity::Nothing>& result) {
        // restartApp() only queues the rebuild, so `done` still runs before the old widgets are
        // deleted.
        if (result.ok() && view)
            RestartWidget::restartApp(view);
        if (done)
            done(result.error);
    };
    if (!client) {
        // This failure is reported synchronously, before signOut() returns.
        finish({identity::clientError(identity::kNotConfigured, QStringLiteral("No identity client")), {}});
        return;
    }
    // A null context: the sign-out completes even when the view that asked for it is gone.
    if (client->sessions().size() == 1) {
        client->signOutAll(nullptr, finish);
        return;
    }
    // Reached with no session or with two and more; in the latter case the others stay signed in.
    const identity::Session* active = client->activeSession();
    if (!active) {
        finish(
            {identity::clientError(identity::kNoActiveSession, QStringLiteral("No session to sign out of")),
             {}});
        return;
    }
    client->signOutSession(active->id, nullptr, finish);
}
