#pragma once
// Verifies the session token of an API request.

#include "http/http_types.h"

#include <memory>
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
    // Called with a verified principal just before its request's handler runs: the request is in
    // progress until the answer is destroyed; null refuses it after all (401), e.g. because the
    // account was closed meanwhile. By default every request goes ahead and none is tracked.
    virtual std::shared_ptr<const void> enter(const Principal&) const {
        static const auto admitted = std::make_shared<const int>(0);
        return admitted;
    }
};

} // namespace lumiquill::server
