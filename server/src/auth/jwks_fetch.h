#pragma once
// Fetches a JWKS document over HTTP(S) with libcurl.

#include <chrono>
#include <optional>
#include <string>

namespace lumiquill::server::auth {

// The body of a 2xx answer, at most maxBytes long; nullopt on any failure. Only https URLs are
// fetched (plain http only from this machine's loopback address), and redirects only to https.
std::optional<std::string> fetchJwksDocument(const std::string& url,
                                             std::chrono::seconds timeout = std::chrono::seconds(10),
                                             std::size_t maxBytes = 1024 * 1024);

} // namespace lumiquill::server::auth
