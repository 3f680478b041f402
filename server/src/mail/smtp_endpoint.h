#pragma once
// What an SMTP URL asks for, and how much TLS it gets.

#include <string>

namespace lumiquill::server::mail {

enum class SmtpTls {
    Implicit,          // smtps://: TLS from the first byte
    StartTlsNeeded,    // smtp:// to another machine: refuse to go on without STARTTLS
    StartTlsIfOffered, // smtp:// to this machine: nothing crosses the network, a plain relay is fine
};

struct SmtpEndpoint {
    std::string url;
    std::string host;
    SmtpTls tls = SmtpTls::StartTlsNeeded;
};

// Throws MailError for anything but smtp:// or smtps:// with a host, and for URLs carrying a user name
// or password (those come from the environment, so they never end up in logs or process listings).
SmtpEndpoint parseSmtpUrl(const std::string& url);

// "localhost", 127.0.0.0/8 and ::1.
bool isLoopbackHost(const std::string& host);

} // namespace lumiquill::server::mail
