#pragma once

#include "identity/identity_client.h"
#include "service/backend.h"

// The identity client's session token as a Backend reads it: the active session's, at each request, so a
// refreshed token is used from the next call on.
class IdentityTokens final : public SessionTokenSource {
public:
    explicit IdentityTokens(const identity::IdentityClient& identity)
        : identity_(identity) {}
    std::optional<QString> sessionToken() const override { return identity_.lastActiveToken(); }

private:
    const identity::IdentityClient& identity_;
};
