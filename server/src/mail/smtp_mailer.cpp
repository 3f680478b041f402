/*
 * Sends each message over its own curl handle. The constructor validates the URL and the sender
 * once; send then renders the message, applies the relay's options through configure, adds the
 * envelope and lets curl pull the data through readUpload. A failed transfer becomes a MailError
 * whose text has passed through withoutSecrets. send changes no member, so calls share only the
 * settings fixed at construction.
 */
#include "mail/smtp_mailer.h"

#include "mail/mime_message.h"

#include <algorithm>
#include <cstring>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace lumiquill::server {
namespace {

// An SMTP path, "<address>". Appended rather than written as "<" + address + ">": GCC 12 reports an
// impossible overlap in that concatenation once optimised (its bug 105329).
std::string inAngleBrackets(const std::string& address) {
    std::string path;
    path.reserve(address.size() + 2);
    path += '<';
    path += address;
    path += '>';
    return path;
}

struct CurlFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

struct ListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Read position in a rendered message. It holds a reference, so the string must outlive the
// transfer.
struct Upload {
    const std::string& data;
    std::size_t offset = 0;
};

// curl calls this repeatedly until it returns 0, the end of the data. With 40000 bytes and room
// for 16384 it hands over 16384, 16384 and 7232, then 0.
std::size_t readUpload(char* buffer, std::size_t size, std::size_t count, void* userData) {
    auto* upload = static_cast<Upload*>(userData);
    const std::size_t length = std::min(size * count, upload->data.size() - upload->offset);
    std::memcpy(buffer, upload->data.data() + upload->offset, length);
    upload->offset += length;
    return length;
}

// CURLUSESSL_TRY goes on in plain text when the relay offers no STARTTLS; CURLUSESSL_ALL fails
// instead. Implicit falls under the strict level too.
long curlTlsLevel(mail::SmtpTls tls) {
    return tls == mail::SmtpTls::StartTlsIfOffered ? CURLUSESSL_TRY : CURLUSESSL_ALL;
}

// Servers may echo what they were sent; nothing secret goes into an exception text. Credentials of a few
// characters are left alone: masking them would garble ordinary words and hide little.
std::string withoutSecrets(std::string text, const SmtpSettings& settings) {
    for (const std::string* secret : {&settings.password, &settings.username}) {
        // A secret has at least 4 characters here and the mask has 3, so each replacement shortens
        // the text and the loop ends, even for a secret made of asterisks. The length check also
        // keeps out an empty secret, which find would match everywhere.
        for (auto at = secret->size() < 4 ? std::string::npos : text.find(*secret); at != std::string::npos;
             at = text.find(*secret, at)) {
            text.replace(at, secret->size(), "***");
        }
    }
    return text;
}

} // namespace

// Members are initialised in the order the class declares them, so settings_ must stay first: the
// other two read it, as the parameter has been moved from by then.
SmtpMailer::SmtpMailer(SmtpSettings settings)
    : settings_(std::move(settings))
    , endpoint_(mail::parseSmtpUrl(settings_.url))
    , from_(mail::parseMailbox(settings_.from, "sender")) {
    // curl's global set-up should run once per process and before any handle exists, however many
    // mailers are built.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Options that depend on the relay, not on the message.
void SmtpMailer::configure(void* c, char* errorBuffer) const {
    curl_easy_setopt(c, CURLOPT_URL, endpoint_.url.c_str());
    // Limits the handle to mail protocols, whatever the URL says.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(c, CURLOPT_USE_SSL, curlTlsLevel(endpoint_.tls));
    // Keeps curl from using signals for its timeouts, which does not work well with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.connectTimeout.count()));
    // Covers the whole transfer, the connection phase included, so it should exceed the connect
    // timeout.
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(settings_.totalTimeout.count()));
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    if (!settings_.username.empty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, settings_.username.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, settings_.password.c_str());
    }
}

void SmtpMailer::send(const MailMessage& message) {
    const std::string data = mail::renderMessage(message, from_);
    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl) {
        throw MailError("cannot start an SMTP transfer");
    }
    // Starts empty so that the failure branch can tell whether curl wrote a message of its own.
    char detail[CURL_ERROR_SIZE] = "";
    configure(curl.get(), detail);
    const std::string sender = inAngleBrackets(from_.address);
    // These are the envelope addresses that the relay acts on, separate from the From: and To:
    // lines inside the message.
    const std::string recipient = inAngleBrackets(mail::parseMailbox(message.to, "recipient").address);
    // curl does not copy this list, so it has to live until the transfer is done.
    const std::unique_ptr<curl_slist, ListFree> recipients(curl_slist_append(nullptr, recipient.c_str()));
    Upload upload{data};
    curl_easy_setopt(curl.get(), CURLOPT_MAIL_FROM, sender.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(curl.get(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(curl.get(), CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl.get(), CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(data.size()));
    const CURLcode result = curl_easy_perform(curl.get());
    if (result != CURLE_OK) {
        // curl's detailed message is preferred; the general text for the result code stands in
        // when there is none.
        const std::string reason = detail[0] != '\0' ? detail : curl_easy_strerror(result);
        throw MailError(
            withoutSecrets("SMTP delivery via " + endpoint_.host + " failed: " + reason, settings_));
    }
}

} // namespace lumiquill::server
