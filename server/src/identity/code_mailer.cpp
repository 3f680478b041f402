#include "identity/code_mailer.h"

#include "mail/outbox_mailer.h"

namespace lumiquill::server::identity {

void OutboxCodeMailer::sendCode(const std::string& toAddress, const std::string& code) {
    OutboxMailer(folder_, "Lumiquill <no-reply@localhost>")
        .send({toAddress, "Your verification code", "Your verification code is " + code + "\n", ""});
}

void TransportCodeMailer::sendCode(const std::string& toAddress, const std::string& code) {
    mailer_->send({toAddress, "Your verification code", "Your verification code is " + code + "\n", ""});
}

} // namespace lumiquill::server::identity
