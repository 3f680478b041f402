/*
 * Builds the complete text of one mail, headers first. renderMessage checks the recipient, writes
 * the header lines and appends what body returns, which opens with its own Content-Type header and
 * contains the blank line that ends the header block. Apart from the date and the random digits
 * used for the boundary and for a missing key, the text depends only on its arguments.
 */
#include "mail/mime_message.h"

#include "mail/mime_encoding.h"
#include "mail/random_hex.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <ctime>

namespace lumiquill::server::mail {
namespace {

// Only the display name is encoded; the address goes in as it stands.
std::string fromHeader(const Mailbox& from) {
    if (from.displayName.empty()) {
        return from.address;
    }
    return encodeDisplayName(from.displayName) + " <" + from.address + ">";
}

// The empty line closes the part's headers. The CRLF after the content makes sure that a boundary
// following the part starts on a line of its own.
std::string textPart(const std::string& contentType, const std::string& body) {
    return "Content-Type: " + contentType + "; charset=UTF-8\r\n" +
           "Content-Transfer-Encoding: quoted-printable\r\n\r\n" + encodeQuotedPrintable(body) + "\r\n";
}

// Returns header lines as well as content, so it must come last in the message, with no blank line
// before it.
std::string body(const MailMessage& message) {
    const std::string plain = textPart("text/plain", message.text);
    if (message.html.empty()) {
        return plain;
    }
    // "=_" never occurs in quoted-printable output, so the boundary cannot collide with a part.
    const std::string boundary = "=_lumiquill_" + randomHex(12);
    // The quotes are needed because "=" may not stand in an unquoted parameter value. The boundary
    // is 12 + 24 = 36 characters, within MIME's limit of 70. Plain text goes first because
    // multipart/alternative lists its parts from the simplest to the preferred one.
    return "Content-Type: multipart/alternative;\r\n boundary=\"" + boundary + "\"\r\n\r\n" + "--" +
           boundary + "\r\n" + plain + "--" + boundary + "\r\n" + textPart("text/html", message.html) + "--" +
           boundary + "--\r\n";
}

} // namespace

std::string rfc5322Date(std::chrono::system_clock::time_point when) {
    // Both tables are indexed straight from std::tm, where weekday 0 is Sunday and month 0 is
    // January, so their order must not change.
    static constexpr std::array<const char*, 7> kDays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    // Fills the caller's struct instead of a shared static one, so calls on other threads cannot
    // overwrite it.
    gmtime_r(&seconds, &utc);
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays.at(utc.tm_wday),
                  utc.tm_mday, kMonths.at(utc.tm_mon), utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
                  utc.tm_sec);
    return text;
}

namespace {

// The key's letters, digits, '-' and '.'; anything else becomes '_' (a Message-ID is a header).
std::string messageIdPart(const std::string& key) {
    // The same key gives the same Message-ID each time, while an empty key gets 32 random hex
    // digits. Only the first 100 bytes of a key count, and "a b@c" becomes "a_b_c".
    if (key.empty()) {
        return randomHex(16);
    }
    std::string out;
    for (const char c : key.substr(0, 100)) {
        const bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.';
        out.push_back(plain ? c : '_');
    }
    return out;
}

} // namespace

std::string renderMessage(const MailMessage& message, const Mailbox& from,
                          std::chrono::system_clock::time_point date) {
    // Parsed before anything is rendered, so a bad recipient throws and no partial message exists.
    // A name beside the address is refused too, which keeps To: a bare address.
    const Mailbox to = parseMailbox(message.to, "recipient");
    if (!to.displayName.empty()) {
        throw MailError("the recipient must be a bare address");
    }
    // The 9 is the length of "Subject: " and must change with that text, or the first line is
    // folded in the wrong place.
    return "From: " + fromHeader(from) + "\r\n" + "To: " + to.address + "\r\n" +
           "Subject: " + encodeHeaderText(message.subject, 9) + "\r\n" + "Date: " + rfc5322Date(date) +
           "\r\n" + "Message-ID: <" + messageIdPart(message.key) + "@" + domainOf(from.address) + ">\r\n" +
           "MIME-Version: 1.0\r\n" + body(message);
}

} // namespace lumiquill::server::mail
