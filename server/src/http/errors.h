#pragma once
// The typed errors handlers throw, and the one place that turns any failure into a JSON error body.

#include "http/http_types.h"

#include <nlohmann/json.hpp>

namespace lumiquill::server {

HttpError badRequest(const std::string& code, const std::string& message);
HttpError unauthorized();
HttpError notFound(const std::string& message);
// What the request points at is no longer kept (e.g. the position of a cursor); asking again differently
// may work.
HttpError gone(const std::string& code, const std::string& message);
HttpError payloadTooLarge(const std::string& message);
HttpError tooManyRequests(const std::string& message, long long retryAfterSeconds);

// {"error":{"message","type","code"}} with the status.
HttpResponse errorResponse(int status, const std::string& type, const std::string& code,
                           const std::string& message);
HttpResponse errorResponse(const HttpError& error);

HttpResponse jsonResponse(int status, const nlohmann::ordered_json& body);
HttpResponse emptyResponse(int status);

// Runs a handler and answers its HttpError as JSON; any other exception becomes a 500 whose body
// reveals nothing about the cause (the cause goes to the server's error log).
HttpResponse guarded(const std::function<HttpResponse()>& handler);

} // namespace lumiquill::server
