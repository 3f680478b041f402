#pragma once
// Hands e-mail messages to a transport.
#include <stdexcept>
#include <string>
namespace lumiquill::server {
struct MailMessage {
    std::string to;
    std::string subject;
    std::string text;
    std::string html;
};
class MailError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class Mailer {
public:
    virtual ~Mailer() = default; /* Throws MailError when the message was not accepted. */
    virtual void send(const MailMessage& message) = 0;
};
} // namespace lumiquill::server
