#pragma once
// Delivers mail as .eml files into a folder, for development, tests and set-ups without an SMTP server.

#include "mail/mail_address.h"
#include "mail/mailer.h"

#include <filesystem>

namespace lumiquill::server {

inline constexpr const char* kDefaultMailFrom = "Lumiquill <summaries@localhost>";

class OutboxMailer : public Mailer {
public:
    // Throws MailError when `from` is not a usable address.
    explicit OutboxMailer(std::filesystem::path folder, const std::string& from = kDefaultMailFrom);
    void send(const MailMessage& message) override;

private:
    std::filesystem::path folder_;
    mail::Mailbox from_;
};

} // namespace lumiquill::server
