/*
 * Builds the confirmation message from fixed wording and the link, once as plain text and once as
 * HTML.
 */
#include "mail/confirmation_mail.h"

#include "mail/html_text.h"

namespace lumiquill::server {
namespace {

constexpr const char* kSubject = "Confirm your address for Lumiquill summaries";
constexpr const char* kAsk = "Someone asked Lumiquill to send summary e-mails to this address. Open the link "
                             "below to confirm it; summaries are sent only once it is confirmed.";
// "Within a day" matches kConfirmationLinkMillis in job_runner.h; change both together.
constexpr const char* kIgnore =
    "If this was not you, ignore this e-mail: nothing will be sent here. The link "
    "works once, within a day.";

} // namespace

MailMessage composeConfirmationMail(const std::string& to, const std::string& link) {
    MailMessage message;
    message.to = to;
    message.subject = kSubject;
    message.text = std::string(kAsk) + "\n\n" + link + "\n\n" + kIgnore + "\n";
    // The link is escaped because it sits in a quoted attribute. The fixed sentences go in as they
    // are, so they must stay free of HTML's special characters.
    message.html = "<!DOCTYPE html><html><body><p>" + std::string(kAsk) + "</p><p><a href=\"" +
                   mail::escapeHtml(link) + "\">Confirm this address</a></p><p>" + kIgnore +
                   "</p></body></html>";
    return message;
}

} // namespace lumiquill::server
