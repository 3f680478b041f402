/*
 * Sends one JSON body through a libcurl easy handle and gathers the reply in memory. postJson
 * holds the handle and the header list in unique_ptrs, so its return paths free them, while
 * collect appends the chunks curl delivers to the answer's body. A transfer that curl reports as
 * failed yields nullopt, but an HTTP error status such as 500 still comes back as an answer, so
 * the caller has to look at the status.
 */
#include "summarizer/http_post.h"

#include <cstdio>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace lumiquill::server {
namespace {

std::size_t collect(char* data, std::size_t size, std::size_t count, void* userData) {
    auto* body = static_cast<std::string*>(userData);
    const std::size_t length = size * count;
    // A chunk that would pass the cap is refused whole; a body of exactly kMaxAnswerBytes still
    // fits.
    if (body->size() + length > kMaxAnswerBytes) {
        return 0; // makes curl fail the transfer
    }
    body->append(data, length);
    return length;
}

struct CurlFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

struct HeaderListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

std::unique_ptr<curl_slist, HeaderListFree> headersFor(const std::string& bearerToken) {
    curl_slist* list = curl_slist_append(nullptr, "Content-Type: application/json");
    list = curl_slist_append(list, "Accept: application/json");
    if (!bearerToken.empty()) {
        // The joined string dies at the end of this statement, which is fine because
        // curl_slist_append copies it.
        list = curl_slist_append(list, ("Authorization: Bearer " + bearerToken).c_str());
    }
    return std::unique_ptr<curl_slist, HeaderListFree>(list);
}

} // namespace

std::optional<HttpAnswer> postJson(const std::string& url, const std::string& body,
                                   const std::string& bearerToken, std::chrono::milliseconds timeout) {
    static std::once_flag once;
    // Concurrent first calls wait here until the one global initialisation is done.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl) {
        return std::nullopt;
    }
    // curl keeps only a pointer to this list, so it must live until the transfer has ended.
    const auto headers = headersFor(bearerToken);
    HttpAnswer answer;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps curl from using signals for time-outs, which would be unsound in a multi-threaded
    // process.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
    // curl does not copy the body; the caller's string has to stay unchanged until
    // curl_easy_perform returns. Setting it also turns the request into a POST.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &answer.body);
    const CURLcode result = curl_easy_perform(curl.get());
    if (result != CURLE_OK) {
        std::fprintf(stderr, "summarizer: chat request failed: %s\n", curl_easy_strerror(result));
        return std::nullopt;
    }
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &answer.status);
    return answer;
}

} // namespace lumiquill::server
