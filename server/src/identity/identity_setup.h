#pragma once
// Entry points for the server's main: build the identity stand-in with its session verifier, or,
// when the server trusts a hosted identity service, only the verifier.

#include "auth/session_verifier.h"
#include "http/http_types.h"
#include "identity/identity_settings.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumiquill::server::identity {

class IdentityStandIn;

struct EmbeddedIdentity {
    std::shared_ptr<IdentityStandIn> standIn;
    // Verifies /api/v1 session tokens: issuer = the public URL, key = the stand-in's signing key.
    std::shared_ptr<const SessionVerifier> verifier;
};

// Opens (or creates) the stand-in's files in dataDir: identity-signing-key.pem (mode 0600),
// identity.sqlite3, and mail-outbox/ for codes when settings.mailer is null. publicUrl is the server's
// own base URL as clients reach it ("http://127.0.0.1:8080"); it becomes the tokens' issuer.
// Throws std::runtime_error when the data folder, database or key cannot be used.
EmbeddedIdentity createEmbeddedIdentity(const std::filesystem::path& dataDir, const std::string& publicUrl,
                                        const StandInSettings& settings = {});

// Registers the stand-in's public routes (/v1/..., /.well-known/jwks.json).
void registerIdentityRoutes(Router& router, IdentityStandIn& standIn);

// After an account was deleted: removes its user, sessions, images and clients from the stand-in.
void deleteStandInUser(IdentityStandIn& standIn, const std::string& userId);
// The user's e-mail address (verified: the stand-in makes a user only after sign-up completes), or
// nullopt for an unknown user.
std::optional<std::string> standInUserEmail(IdentityStandIn& standIn, const std::string& userId);

// A hosted identity service: tokens are checked against its JWKS (fetched over HTTPS and cached) or
// a PEM public key file. Exactly one of jwksUrl and publicKeyPemFile must be set.
struct HostedIdentityConfig {
    std::string issuer;                         // the service's base URL, compared exactly with "iss"
    std::string jwksUrl;                        // e.g. "https://<host>/.well-known/jwks.json"
    std::filesystem::path publicKeyPemFile;     // alternative to jwksUrl
    std::vector<std::string> authorizedParties; // "azp" allowlist; empty = not checked
};

// Throws std::runtime_error on an unusable configuration (no key source, unreadable PEM).
std::shared_ptr<const SessionVerifier> createHostedVerifier(const HostedIdentityConfig& config);

} // namespace lumiquill::server::identity
