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
    // When set, the Message-ID is made from it, so sending the same mail again (a retry after a
    // failure that may have delivered it) carries the same Message-ID and readers' mail programs can
    // drop the copy. Delivery is at least once.
    std::string key;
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
