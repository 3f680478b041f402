/*
 * Issues and checks RS256-signed tokens that hold a client's id and its rotating secret. Every
 * check starts in verifiedClaims, which tests the signature and the claims' shape. clientIdOf
 * tells only which client a token names; matches also compares the secret with that client's
 * record, so only it notices a token that was rotated out.
 */
#include "identity/client_tokens.h"

#include "auth/jwt.h"
#include "identity/random_ids.h"

#include <sodium.h>

namespace lumiquill::server::identity {

namespace {

// The prefix is case-sensitive, and the result is a view into the caller's text.
std::string_view withoutBearer(std::string_view token) {
    constexpr std::string_view prefix = "Bearer ";
    return token.starts_with(prefix) ? token.substr(prefix.size()) : token;
}

// sodium_memcmp compares in constant time but needs equal lengths, hence the size test before it.
// Empty secrets never match, so a record without a previous secret accepts nothing in its place.
bool sameSecret(const std::string& a, const std::string& b) {
    return !a.empty() && a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace

std::string ClientTokens::issue(const ClientRecord& client, Millis now) const {
    // No "sub": a client token must never pass as a session token.
    const nlohmann::json claims = {
        {"id", client.id}, {"rotating_token", client.rotatingToken}, {"iat", now / 1000}};
    // "iat" is in seconds, so the division drops the milliseconds: 5999 becomes 5.
    return auth::signRs256(claims, key_, kid_);
}

std::optional<nlohmann::json> ClientTokens::verifiedClaims(std::string_view token) const {
    auto jws = auth::splitCompactJws(withoutBearer(token));
    // The algorithm is pinned, so a header naming "none" or "HS256" is refused whatever its
    // signature. The payload is decoded only after the signature holds.
    if (!jws || jws->header.value("alg", "") != "RS256" ||
        !key_.verifySha256(jws->signingInput, jws->signature)) {
        return std::nullopt;
    }
    auto claims = auth::decodePayload(*jws);
    // Callers read both claims as strings without further checks, so this test must cover both.
    if (!claims || !claims->contains("id") || !(*claims)["id"].is_string() ||
        !claims->contains("rotating_token") || !(*claims)["rotating_token"].is_string()) {
        return std::nullopt;
    }
    return claims;
}

std::optional<std::string> ClientTokens::clientIdOf(std::string_view token) const {
    auto claims = verifiedClaims(token);
    return claims ? std::optional((*claims)["id"].get<std::string>()) : std::nullopt;
}

bool ClientTokens::matches(std::string_view token, const ClientRecord& client) const {
    auto claims = verifiedClaims(token);
    if (!claims || (*claims)["id"] != client.id) {
        return false;
    }
    const auto secret = (*claims)["rotating_token"].get<std::string>();
    return sameSecret(secret, client.rotatingToken) || sameSecret(secret, client.previousRotatingToken);
}

// The order matters: the current secret is saved before it is replaced. After A, B, C, the record
// holds C and B, and A no longer matches. Only the record passed in changes; storing it is up to
// the caller.
void rotateClientToken(ClientRecord& client) {
    client.previousRotatingToken = client.rotatingToken;
    client.rotatingToken = randomSecret();
}

} // namespace lumiquill::server::identity
