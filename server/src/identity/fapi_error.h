#pragma once
// Errors of the identity stand-in, answered in the identity service's own envelope:
// {"errors":[{"code","message","long_message","meta":{"param_name"}}],"clerk_trace_id"}.

#include "http/http_types.h"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace lumiquill::server::identity {

class FapiError : public std::runtime_error {
public:
    FapiError(int status, std::string code, const std::string& message, std::string longMessage = {},
              std::string paramName = {})
        : std::runtime_error(message)
        , status_(status)
        , code_(std::move(code))
        , longMessage_(std::move(longMessage))
        , paramName_(std::move(paramName)) {}

    int status() const { return status_; }
    const std::string& code() const { return code_; }
    nlohmann::json meta;             // extra meta fields, e.g. session_id
    long long retryAfterSeconds = 0; // when set, answered as the Retry-After header

    nlohmann::json toJson() const;

private:
    int status_;
    std::string code_;
    std::string longMessage_;
    std::string paramName_;
};

HttpResponse fapiErrorResponse(const FapiError& error);

// Common errors.
FapiError formParamMissing(const std::string& param);
FapiError notFound(const std::string& what);
FapiError authenticationInvalid();
// 429 with Retry-After: an attempt that must wait.
FapiError tooManyAttempts(long long retryAfterSeconds);

} // namespace lumiquill::server::identity
