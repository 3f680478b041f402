/*
 * Makes one blocking HTTP request with libcurl and returns the body as a string, or nullopt on
 * failure. The URL's scheme is checked before a handle is created; the answer then streams through
 * collect into a Body on the stack, which enforces the size limit while data arrives. Every call
 * has its own easy handle, so calls share only the one-time libcurl initialisation.
 */
#include "auth/jwks_fetch.h"

#include <cstdio>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace lumiquill::server::auth {

namespace {

struct Body {
    std::string text;
    std::size_t maxBytes = 0;
};

size_t collect(char* data, size_t size, size_t count, void* userData) {
    auto* body = static_cast<Body*>(userData);
    const size_t length = size * count;
    // Tested before appending, so text never exceeds maxBytes: with a limit of 10 and 8 bytes
    // held, a 2-byte chunk fits and a 3-byte chunk is refused.
    if (body->text.size() + length > body->maxBytes) {
        return 0; // makes curl fail the transfer
    }
    body->text.append(data, length);
    return length;
}

// Plain http only to this machine (development and tests); anything else must be https.
bool isLoopbackHttp(const std::string& url) {
    for (const char* prefix : {"http://127.0.0.1:", "http://127.0.0.1/",
                               "http://localhost:", "http://localhost/", "http://[::1]:", "http://[::1]/"}) {
        if (url.rfind(prefix, 0) == 0) {
            return true;
        }
    }
    return false;
}

struct CurlFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

} // namespace

std::optional<std::string> fetchJwksDocument(const std::string& url, std::chrono::seconds timeout,
                                             std::size_t maxBytes) {
    static std::once_flag once;
    // Global setup has to finish before a handle is used; call_once makes concurrent first callers
    // wait for it.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    const bool loopbackHttp = isLoopbackHttp(url);
    if (!loopbackHttp && url.rfind("https://", 0) != 0) {
        return std::nullopt;
    }
    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl) {
        return std::nullopt;
    }
    Body body{{}, maxBytes};
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    // Keys fetched over plain http, or redirected to it, could be anyone's.
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, loopbackHttp ? "http,https" : "https");
    curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 3L);
    // Keeps libcurl from using signals for timeouts, which does not work reliably in a
    // multithreaded process.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, static_cast<long>(timeout.count()));
    // Turns HTTP statuses of 400 and above into a failed transfer, so an error page is not
    // returned as a key document.
    curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
    const CURLcode result = curl_easy_perform(curl.get());
    if (result != CURLE_OK) {
        std::fprintf(stderr, "identity: fetching the JWKS failed: %s\n", curl_easy_strerror(result));
        return std::nullopt;
    }
    return body.text;
}

} // namespace lumiquill::server::auth
