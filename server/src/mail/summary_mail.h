#pragma once
// The e-mail that carries a scheduled summary.

#include "mail/mailer.h"

namespace lumiquill::server {

struct SummaryMail {
    std::string title;
    std::string markdownText;
    std::string periodStart; // yyyy-MM-dd, as shown to the reader
    std::string periodEnd;
    int highlightCount = 0;
};

// Subject "Your Lumiquill summary: <title>", the Markdown as the text part and rendered as the HTML part,
// both ending in a footer that says why the mail came and where to turn such mails off.
MailMessage composeSummaryMail(const std::string& to, const SummaryMail& summary);

} // namespace lumiquill::server
