/*
 * Joins the capture outbox to the identity client in both directions: the outbox pulls credentials
 * through a callback, and the client's change signal pushes it to retry.
 */
#include "app/outbox_session.h"

#include "identity/identity_client.h"

CaptureOutbox::SessionSource signedInSession(const identity::IdentityClient& identity) {
    // The state is read anew at each call, through a reference, so the identity client must
    // outlive the returned callback.
    return [&identity]() -> std::optional<CaptureOutbox::SignedIn> {
        // Both come from the active session, so the token is always the user's own.
        const identity::User* user = identity.user();
        const std::optional<QString> token = identity.lastActiveToken();
        if (!user || user->id.isEmpty() || !token)
            return std::nullopt;
        return CaptureOutbox::SignedIn{user->id, *token};
    };
}

void retryOutboxAfterSignIn(CaptureOutbox& outbox, identity::IdentityClient& identity) {
    // With the outbox as context object, the connection ends when the outbox is destroyed.
    QObject::connect(&identity, &identity::IdentityClient::changed, &outbox, [&identity, &outbox] {
        if (identity.isSignedIn())
            outbox.retryAll();
    });
}
