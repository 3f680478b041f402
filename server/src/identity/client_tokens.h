#pragma once
// Client tokens: JWTs naming a client and carrying its current rotating secret. Signed with the
// stand-in's key, and also checked against the stored secret, so a rotated-out token stops working.

#include "auth/rsa_key.h"
#include "identity/records.h"

#include <optional>
#include <string>
#include <string_view>

namespace lumiquill::server::identity {

class ClientTokens {
public:
    ClientTokens(auth::RsaKey key, std::string kid)
        : key_(std::move(key))
        , kid_(std::move(kid)) {}

    std::string issue(const ClientRecord& client, Millis now) const;
    // The client id named by a well-signed token (a "Bearer " prefix is ignored); nullopt otherwise.
    std::optional<std::string> clientIdOf(std::string_view token) const;
    // Whether the token's secret is the client's current or previous one.
    bool matches(std::string_view token, const ClientRecord& client) const;

private:
    std::optional<nlohmann::json> verifiedClaims(std::string_view token) const;

    auth::RsaKey key_;
    std::string kid_;
};

// Replaces the client's secret; the old one stays valid until the next rotation so that requests
// already on their way with it still succeed.
void rotateClientToken(ClientRecord& client);

} // namespace lumiquill::server::identity
