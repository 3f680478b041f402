#pragma once
// Verifies the session token of an API request.

#include "http/http_types.h"

#include <optional>
#include <string_view>

namespace lumiquill::server {

class SessionVerifier {
public:
    virtual ~SessionVerifier() = default;
    // The whole Authorization header value ("Bearer <jwt>"); the principal when the token is valid,
    // nullopt otherwise (the caller answers 401). Never logs the token.
    virtual std::optional<Principal> verify(std::string_view authorizationHeader) const = 0;
    // The principal of a token that verify() accepted before and that is still valid, found without
    // anything that may wait (no key fetch); nullopt when that cannot be told so cheaply.
    virtual std::optional<Principal> verifyKnown(std::string_view) const { return std::nullopt; }
};

} // namespace lumiquill::server
