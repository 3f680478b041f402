#pragma once
// The e-mail that asks a reader to confirm an address for summary e-mails.

#include "mail/mailer.h"

namespace lumiquill::server {

// Subject "Confirm your address for Lumiquill summaries"; the link as text and as a button, with a
// line on what to do when the reader did not ask for it.
MailMessage composeConfirmationMail(const std::string& to, const std::string& link);

} // namespace lumiquill::server
