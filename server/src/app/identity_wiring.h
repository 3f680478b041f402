#pragma once
// Chooses how session tokens are verified: the built-in identity stand-in, or a hosted service.

#include "app/config.h"
#include "auth/session_verifier.h"
#include "http/http_types.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace lumiquill::server {

struct IdentityWiring {
    std::shared_ptr<const SessionVerifier> verifier;
    // Registers the stand-in's public routes (and keeps the stand-in alive); does nothing in hosted mode.
    std::function<void(Router&)> registerRoutes = [](Router&) {};
    // Removes a deleted account's user from the stand-in and answers true; in hosted mode the
    // service manages the account, so it does nothing and answers false.
    std::function<bool(const std::string& userId)> deleteUser = [](const std::string&) { return false; };
    // The account's verified address: the stand-in's record of the user; in hosted mode what the
    // token's claims say, if anything.
    std::function<std::optional<std::string>(const Principal&)> verifiedEmail =
        [](const Principal& user) -> std::optional<std::string> {
        return user.verifiedEmail.empty() ? std::nullopt : std::optional<std::string>(user.verifiedEmail);
    };
};

// Throws std::runtime_error when the identity configuration cannot be used.
IdentityWiring wireIdentity(const ServerConfig& config, const std::string& publicUrl);

} // namespace lumiquill::server
