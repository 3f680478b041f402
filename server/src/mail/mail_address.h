#pragma once
// Mailbox syntax, kept simple: enough to refuse anything that could break out of a header or an SMTP
// command, not a full RFC 5322 parser.

#include <string>
#include <string_view>

namespace lumiquill::server::mail {

struct Mailbox {
    std::string displayName; // may be empty
    std::string address;     // local@domain
};

// One "@" with text on both sides, no spaces, control characters or the characters that end an address
// in a header or an SMTP command (<>,;), at most 254 bytes: the rule sign-up applies to addresses, so
// every address an account has can be mailed. UTF-8 is let through for SMTPUTF8.
bool isPlausibleAddress(std::string_view address);

// "Display Name <local@domain>" or a bare address. Throws MailError naming `role` when it is not one.
Mailbox parseMailbox(std::string_view text, std::string_view role);

// The part after the "@" of a plausible address.
std::string domainOf(std::string_view address);

} // namespace lumiquill::server::mail
