/*
 * Checks addresses and splits a mailbox text into display name and address. parseMailbox refuses
 * line breaks in the whole text first, because isPlausibleAddress later sees the address but not
 * the display name.
 */
#include "mail/mail_address.h"

#include "mail/mailer.h"

#include <algorithm>

namespace lumiquill::server::mail {
namespace {

// Takes an unsigned char so that UTF-8 bytes, 0x80 and above, do not turn negative and fall under
// the 0x20 test.
bool isForbiddenInAddress(unsigned char c) {
    static constexpr std::string_view kSpecials = "<>,;";
    return c <= 0x20 || c == 0x7f || kSpecials.find(static_cast<char>(c)) != std::string_view::npos;
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool hasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

} // namespace

bool isPlausibleAddress(std::string_view address) {
    const auto at = address.find('@');
    if (address.size() > 254 || at == 0 || at == std::string_view::npos || at + 1 == address.size() ||
        address.find('@', at + 1) != std::string_view::npos) {
        return false;
    }
    return std::none_of(address.begin(), address.end(),
                        [](char c) { return isForbiddenInAddress(static_cast<unsigned char>(c)); });
}

Mailbox parseMailbox(std::string_view text, std::string_view role) {
    const auto refuse = [&] { return MailError("not a usable " + std::string(role) + " address"); };
    if (hasLineBreak(text)) {
        throw refuse();
    }
    Mailbox mailbox;
    const std::string_view whole = trimmed(text);
    const auto open = whole.rfind('<');
    // Starts from the last "<", so a display name may hold one too. With 21 characters and "<" at
    // index 4, the address has 21 - 4 - 2 = 15.
    if (open != std::string_view::npos && whole.ends_with('>')) {
        mailbox.displayName = trimmed(whole.substr(0, open));
        mailbox.address = whole.substr(open + 1, whole.size() - open - 2);
    } else {
        // A "<" without its closing ">" also ends up here and is refused by the check below.
        mailbox.address = whole;
    }
    if (!isPlausibleAddress(mailbox.address)) {
        throw refuse();
    }
    return mailbox;
}

std::string domainOf(std::string_view address) {
    // Expects an address that passed isPlausibleAddress; without an "@", npos + 1 wraps to 0 and
    // the whole text comes back.
    return std::string(address.substr(address.find('@') + 1));
}

} // namespace lumiquill::server::mail
