/*
 * Chooses the transport by whether an SMTP URL is set; user name and password are looked up in the
 * environment for SMTP alone, and a missing variable becomes an empty string.
 */
#include "mail/mailer_setup.h"

#include "mail/outbox_mailer.h"
#include "mail/smtp_mailer.h"

namespace lumiquill::server {

std::unique_ptr<Mailer> makeMailer(const MailSettings& settings, const MailEnvironment& environment) {
    if (settings.smtpUrl.empty()) {
        return std::make_unique<OutboxMailer>(settings.outboxDir, settings.from);
    }
    SmtpSettings smtp;
    smtp.url = settings.smtpUrl;
    smtp.from = settings.from;
    smtp.username = environment("LUMIQUILL_SMTP_USERNAME").value_or("");
    smtp.password = environment("LUMIQUILL_SMTP_PASSWORD").value_or("");
    return std::make_unique<SmtpMailer>(std::move(smtp));
}

} // namespace lumiquill::server
