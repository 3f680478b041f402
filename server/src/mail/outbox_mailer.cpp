/*
 * Parses the sender once, at construction, so a bad address fails before any mail is sent; each
 * send renders and writes one message.
 */
#include "mail/outbox_mailer.h"

#include "mail/eml_outbox.h"
#include "mail/mime_message.h"

namespace lumiquill::server {

OutboxMailer::OutboxMailer(std::filesystem::path folder, const std::string& from)
    : folder_(std::move(folder))
    , from_(mail::parseMailbox(from, "sender")) {}

void OutboxMailer::send(const MailMessage& message) {
    mail::writeEml(folder_, mail::renderMessage(message, from_));
}

} // namespace lumiquill::server
