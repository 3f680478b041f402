#pragma once
// One JSON POST over HTTP(S) with libcurl, bounded by a total time-out.

#include <chrono>
#include <optional>
#include <string>

namespace lumiquill::server {

struct HttpAnswer {
    long status = 0;
    std::string body;
};

inline constexpr std::size_t kMaxAnswerBytes = 4 * 1024 * 1024;

// nullopt when no answer arrived (connection, time-out, an answer over kMaxAnswerBytes); the reason goes
// to stderr. `bearerToken` is sent as an Authorization header when not empty and is never written anywhere.
std::optional<HttpAnswer> postJson(const std::string& url, const std::string& body,
                                   const std::string& bearerToken, std::chrono::milliseconds timeout);

} // namespace lumiquill::server
