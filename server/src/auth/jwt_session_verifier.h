#pragma once
// Verifies RS256 session tokens issued by the identity service (or the stand-in).

#include "auth/clock.h"
#include "auth/key_resolver.h"
#include "auth/session_verifier.h"
#include "auth/verified_tokens.h"

#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lumiquill::server::auth {

struct VerifierConfig {
    std::string issuer;                         // compared exactly with "iss"
    std::vector<std::string> authorizedParties; // "azp" allowlist; empty = not checked
    std::chrono::seconds leeway{5};
    // Tokens that passed, remembered (see VerifiedTokens); 0 checks every token in full each time.
    std::size_t rememberedTokens = 10'000;
    std::chrono::seconds rememberFor{60};
};

enum class TokenRejection {
    NotBearer,       // no "Bearer <token>" header
    Malformed,       // not three base64url parts with a JSON header and payload
    BadHeader,       // typ other than JWT
    AlgNotAllowed,   // alg other than RS256
    UnknownKey,      // no key for the kid
    BadSignature,    //
    BadClaims,       // sub missing or not a string, exp missing, a time claim not a number
    Expired,         //
    NotYetValid,     // nbf or iat in the future
    WrongIssuer,     //
    PartyNotAllowed, // azp not on the allowlist
    SessionPending,  // sts == "pending"
};

class JwtSessionVerifier : public SessionVerifier {
public:
    JwtSessionVerifier(VerifierConfig config, std::shared_ptr<const KeyResolver> keys,
                       Clock clock = systemClock());

    std::optional<Principal> verify(std::string_view authorizationHeader) const override;
    std::optional<Principal> verifyKnown(std::string_view authorizationHeader) const override;
    // The same check, saying why a token was refused.
    std::variant<Principal, TokenRejection> check(std::string_view authorizationHeader) const;

private:
    std::variant<Principal, TokenRejection> checkInFull(std::string_view token,
                                                        std::chrono::system_clock::time_point now) const;
    std::variant<Principal, TokenRejection> checkClaims(const nlohmann::json& claims, double now,
                                                        double& validUntil) const;

    VerifierConfig config_;
    std::shared_ptr<const KeyResolver> keys_;
    Clock clock_;
    mutable VerifiedTokens verified_;
};

} // namespace lumiquill::server::auth
