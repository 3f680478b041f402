#pragma once
// Delivery of e-mailed verification codes.

#include "mail/mailer.h"

#include <filesystem>
#include <memory>
#include <string>

namespace lumiquill::server::identity {

class CodeMailer {
public:
    virtual ~CodeMailer() = default;
    // Throws std::runtime_error (MailError for the outbox) when the message cannot be handed over.
    virtual void sendCode(const std::string& toAddress, const std::string& code) = 0;
};

// Writes each message as an .eml file into a folder, for development and tests (the mail module's outbox,
// so names sort in sending order and files appear complete).
class OutboxCodeMailer : public CodeMailer {
public:
    explicit OutboxCodeMailer(std::filesystem::path folder)
        : folder_(std::move(folder)) {}
    void sendCode(const std::string& toAddress, const std::string& code) override;

private:
    std::filesystem::path folder_;
};

// Sends codes through the server's mail transport (SMTP when configured).
class TransportCodeMailer : public CodeMailer {
public:
    explicit TransportCodeMailer(std::shared_ptr<Mailer> mailer)
        : mailer_(std::move(mailer)) {}
    void sendCode(const std::string& toAddress, const std::string& code) override;

private:
    std::shared_ptr<Mailer> mailer_;
};

} // namespace lumiquill::server::identity
