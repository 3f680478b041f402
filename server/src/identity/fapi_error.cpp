/*
 * Turns identity API errors into JSON responses and builds the common ones. toJson renders a
 * single error; fapiErrorResponse wraps it in an "errors" list, adds a fresh trace id and sets the
 * status. The helpers return errors rather than throwing them.
 */
#include "identity/fapi_error.h"

#include "identity/random_ids.h"

namespace lumiquill::server::identity {

nlohmann::json FapiError::toJson() const {
    // Works on a copy, and replaces a meta that is not an object with {}, so adding param_name
    // cannot fail and clients find an object there.
    nlohmann::json metaJson = meta.is_object() ? meta : nlohmann::json::object();
    if (!paramName_.empty()) {
        metaJson["param_name"] = paramName_;
    }
    // Without a long message, the short one fills both fields.
    return {{"code", code_},
            {"message", what()},
            {"long_message", longMessage_.empty() ? std::string(what()) : longMessage_},
            {"meta", metaJson}};
}

HttpResponse fapiErrorResponse(const FapiError& error) {
    HttpResponse response;
    response.status = error.status();
    response.body = nlohmann::json{{"errors", nlohmann::json::array({error.toJson()})},
                                   {"clerk_trace_id", randomId("trace")}}
                        .dump();
    // Zero or less means no Retry-After header.
    if (error.retryAfterSeconds > 0) {
        response.headers.emplace_back("Retry-After", std::to_string(error.retryAfterSeconds));
    }
    return response;
}

FapiError formParamMissing(const std::string& param) {
    return FapiError(422, "form_param_missing", "is missing", param + " must be included.", param);
}

FapiError notFound(const std::string& what) {
    return FapiError(404, "resource_not_found", "not found", what + " not found.");
}

FapiError authenticationInvalid() {
    return FapiError(401, "authentication_invalid", "Invalid authentication",
                     "The client token is missing, invalid or has been replaced.");
}

// The wait appears twice: 30 gives "Try again in 30 s." in the text, and the field set below
// becomes "Retry-After: 30" in fapiErrorResponse.
FapiError tooManyAttempts(long long retryAfterSeconds) {
    FapiError error(429, "too_many_requests", "Too many requests",
                    "Too many attempts. Try again in " + std::to_string(retryAfterSeconds) + " s.");
    error.retryAfterSeconds = retryAfterSeconds;
    return error;
}

} // namespace lumiquill::server::identity
