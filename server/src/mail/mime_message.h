#pragma once
// A MailMessage as an RFC 5322 / MIME message: UTF-8 quoted-printable text, and a multipart/alternative
// with an HTML part when the message has one. CRLF line endings throughout.

#include "mail/mail_address.h"
#include "mail/mailer.h"

#include <chrono>
#include <string>

namespace lumiquill::server::mail {

// "Tue, 02 Jan 2024 03:04:05 +0000", independent of the process locale.
std::string rfc5322Date(std::chrono::system_clock::time_point when);

// Throws MailError when the recipient is not a plausible address.
std::string renderMessage(const MailMessage& message, const Mailbox& from,
                          std::chrono::system_clock::time_point date = std::chrono::system_clock::now());

} // namespace lumiquill::server::mail
