#pragma once
// Compact JWS tokens (header.payload.signature) signed with RS256.

#include "auth/rsa_key.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace lumiquill::server::auth {

// A token split into its parts. The payload is kept encoded: it is read only after the signature
// has been checked.
struct CompactJws {
    nlohmann::json header; // always an object
    std::string signingInput;
    std::string payloadPart;
    std::string signature; // raw bytes
};

// nullopt unless the token has exactly three non-empty base64url parts and a JSON object header.
std::optional<CompactJws> splitCompactJws(std::string_view token);
// The decoded payload when it is a JSON object.
std::optional<nlohmann::json> decodePayload(const CompactJws& jws);

// Signs claims with {"alg":"RS256","kid":kid,"typ":"JWT"}.
std::string signRs256(const nlohmann::json& claims, const RsaKey& key, const std::string& kid);

} // namespace lumiquill::server::auth
