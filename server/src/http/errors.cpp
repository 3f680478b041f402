/*
 * Builds the error and JSON responses and holds the wrapper that handlers run in. Handlers throw
 * an HttpError, often made by one of the small factories here; guarded catches it and
 * errorResponse turns it into a body through jsonResponse. Other exceptions are logged and
 * answered with a fixed 500 text.
 */
#include "http/errors.h"

#include <iostream>
#include <mutex>

namespace lumiquill::server {
namespace {

void logInternalError(const char* what) {
    // One lock shared by all threads keeps the pieces of a message on one line, as each << is a
    // separate write.
    static std::mutex logMutex;
    std::lock_guard lock(logMutex);
    std::cerr << "error: request failed: " << what << '\n';
}

} // namespace

HttpError badRequest(const std::string& code, const std::string& message) {
    return HttpError(400, "invalid_request_error", code, message);
}

HttpError unauthorized() {
    return HttpError(401, "authentication_error", "unauthorized", "A valid session token is required");
}

HttpError notFound(const std::string& message) {
    return HttpError(404, "not_found_error", "not_found", message);
}

HttpError gone(const std::string& code, const std::string& message) {
    return HttpError(410, "invalid_request_error", code, message);
}

HttpError payloadTooLarge(const std::string& message) {
    return HttpError(413, "invalid_request_error", "payload_too_large", message);
}

// The wait is sent in whole seconds in Retry-After; it reaches the client because errorResponse
// copies the error's headers.
HttpError tooManyRequests(const std::string& message, long long retryAfterSeconds) {
    HttpError error(429, "rate_limit_error", "daily_limit_reached", message);
    error.headers.emplace_back("Retry-After", std::to_string(retryAfterSeconds));
    return error;
}

HttpResponse errorResponse(int status, const std::string& type, const std::string& code,
                           const std::string& message) {
    // ordered_json keeps insertion order, so the fields come out as message, type, code.
    nlohmann::ordered_json body;
    body["error"]["message"] = message;
    body["error"]["type"] = type;
    body["error"]["code"] = code;
    return jsonResponse(status, body);
}

HttpResponse errorResponse(const HttpError& error) {
    HttpResponse response = errorResponse(error.status(), error.type(), error.code(), error.what());
    // Without this copy, headers such as Allow on a 405 would be lost. It replaces the whole
    // header list.
    response.headers = error.headers;
    return response;
}

HttpResponse jsonResponse(int status, const nlohmann::ordered_json& body) {
    HttpResponse response;
    response.status = status;
    // Stored texts are valid UTF-8 (checked on the way in); replace keeps a bad byte from ever
    // turning a reply into an exception.
    response.body = body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return response;
}

HttpResponse emptyResponse(int status) {
    HttpResponse response;
    response.status = status;
    response.contentType.clear();
    return response;
}

HttpResponse guarded(const std::function<HttpResponse()>& handler) {
    try {
        return handler();
    } catch (const HttpError& error) {
        // Caught before the general case so that the error keeps its own status, code and message.
        // These reach the client, so an HttpError's text must be fit to show.
        return errorResponse(error);
    } catch (const std::exception& error) {
        logInternalError(error.what());
    } catch (...) {
        logInternalError("unknown exception");
    }
    // Reached only after one of the two logging branches, since the others return.
    return errorResponse(500, "server_error", "internal_error", "The server could not complete the request");
}

} // namespace lumiquill::server
