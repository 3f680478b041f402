#pragma once
// Delivers mail to an SMTP relay with libcurl.

#include "mail/mail_address.h"
#include "mail/mailer.h"
#include "mail/smtp_endpoint.h"

#include <chrono>

namespace lumiquill::server {

struct SmtpSettings {
    std::string url; // smtp://host[:port] (STARTTLS) or smtps://host[:port]
    std::string from;
    std::string username; // empty: no authentication
    std::string password;
    std::chrono::milliseconds connectTimeout{10'000};
    std::chrono::milliseconds totalTimeout{60'000};
};

class SmtpMailer : public Mailer {
public:
    // Throws MailError for an unusable URL or sender.
    explicit SmtpMailer(SmtpSettings settings);
    // One connection per message; the relay's refusal or a network failure is a MailError with curl's
    // explanation, never with the credentials.
    void send(const MailMessage& message) override;

private:
    void configure(void* curl, char* errorBuffer) const;

    SmtpSettings settings_;
    mail::SmtpEndpoint endpoint_;
    mail::Mailbox from_;
};

} // namespace lumiquill::server
