#pragma once
// Chooses how session tokens are verified: the built-in identity stand-in, or a hosted service.

#include "app/config.h"
#include "auth/session_verifier.h"
#include "http/http_types.h"

#include <functional>
#include <memory>

namespace lumiquill::server {

struct IdentityWiring {
    std::shared_ptr<const SessionVerifier> verifier;
    // Registers the stand-in's public routes (and keeps the stand-in alive); does nothing in hosted mode.
    std::function<void(Router&)> registerRoutes = [](Router&) {};
    // Removes a deleted account's user from the stand-in and answers true; in hosted mode the
    // service manages the account, so it does nothing and answers false.
    std::function<bool(const std::string& userId)> deleteUser = [](const std::string&) { return false; };
};

// Throws std::runtime_error when the identity configuration cannot be used.
IdentityWiring wireIdentity(const ServerConfig& config, const std::string& publicUrl);

} // namespace lumiquill::server
