#include "mail/smtp_endpoint.h"

#include "mail/mailer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <curl/curl.h>
#include <memory>

namespace lumiquill::server::mail {
namespace {

// Lets unique_ptr release the handle on every way out of parseSmtpUrl, including the throws.
struct UrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// The part, or "" when the URL has none.
std::string urlPart(CURLU* url, CURLUPart part) {
    // curl allocates the string, so it is copied and then given back with curl_free.
    char* value = nullptr;
    if (curl_url_get(url, part, &value, 0) != CURLUE_OK || value == nullptr) {
        return {};
    }
    std::string text(value);
    curl_free(value);
    return text;
}

} // namespace

bool isLoopbackHost(const std::string& host) {
    std::string bare = host;
    std::transform(bare.begin(), bare.end(), bare.begin(), [](unsigned char c) { return std::tolower(c); });
    // IPv6 hosts stand in brackets in a URL, and inet_pton does not accept those: "[::1]" becomes
    // "::1".
    if (bare.size() > 2 && bare.front() == '[' && bare.back() == ']') {
        bare = bare.substr(1, bare.size() - 2);
    }
    unsigned char address[16];
    if (inet_pton(AF_INET, bare.c_str(), address) == 1) {
        return address[0] == 127;
    }
    if (inet_pton(AF_INET6, bare.c_str(), address) == 1) {
        static constexpr unsigned char kLoopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        return std::equal(address, address + 16, kLoopback);
    }
    // Any other name counts as remote even if it resolves to this machine, which errs towards
    // requiring TLS.
    return bare == "localhost";
}

SmtpEndpoint parseSmtpUrl(const std::string& text) {
    std::unique_ptr<CURLU, UrlFree> url(curl_url());
    // Without flags curl does not guess a missing scheme, so a bare host name fails here.
    if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
        throw MailError("the SMTP URL is not a URL");
    }
    const std::string scheme = urlPart(url.get(), CURLUPART_SCHEME);
    if (scheme != "smtp" && scheme != "smtps") {
        throw MailError("the SMTP URL must start with smtp:// or smtps://");
    }
    if (!urlPart(url.get(), CURLUPART_USER).empty() || !urlPart(url.get(), CURLUPART_PASSWORD).empty()) {
        throw MailError("put SMTP credentials in LUMIQUILL_SMTP_USERNAME and LUMIQUILL_SMTP_PASSWORD, "
                        "not in the URL");
    }
    SmtpEndpoint endpoint{text, urlPart(url.get(), CURLUPART_HOST), SmtpTls::Implicit};
    if (endpoint.host.empty()) {
        throw MailError("the SMTP URL has no host");
    }
    if (scheme == "smtp") {
        endpoint.tls = isLoopbackHost(endpoint.host) ? SmtpTls::StartTlsIfOffered : SmtpTls::StartTlsNeeded;
    }
    return endpoint;
}

} // namespace lumiquill::server::mail
