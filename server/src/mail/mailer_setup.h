#pragma once
// Picks the mail transport from the server's settings.

#include "mail/mailer.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace lumiquill::server {

struct MailSettings {
    std::string smtpUrl; // empty: write .eml files into outboxDir instead
    std::filesystem::path outboxDir;
    std::string from;
};

// Looks up an environment variable; the server passes its EnvironmentLookup.
using MailEnvironment = std::function<std::optional<std::string>(const std::string& name)>;

// SMTP when smtpUrl is set, with the credentials from LUMIQUILL_SMTP_USERNAME and LUMIQUILL_SMTP_PASSWORD;
// else the outbox. Throws MailError for an unusable URL or sender address.
std::unique_ptr<Mailer> makeMailer(const MailSettings& settings, const MailEnvironment& environment);

} // namespace lumiquill::server
