#pragma once

#include "app/capture_outbox.h"

namespace identity {
class IdentityClient;
}

// The capture outbox's view of the identity client: who is signed in, with that session's token.
CaptureOutbox::SessionSource signedInSession(const identity::IdentityClient& identity);

// Kept captures go out again whenever someone is signed in after the client state changed.
void retryOutboxAfterSignIn(CaptureOutbox& outbox, identity::IdentityClient& identity);
