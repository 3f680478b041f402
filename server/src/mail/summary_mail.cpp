/*
 * Composes the mail for a scheduled summary. The Markdown goes into the text version unchanged and
 * through markdownToSafeHtml into the HTML one. Both versions take their closing lines from
 * periodLine and kWhy, so the footers say the same.
 */
#include "mail/summary_mail.h"

#include "mail/html_text.h"
#include "mail/markdown_html.h"

namespace lumiquill::server {
namespace {

constexpr const char* kWhy = "You receive this e-mail because scheduled summaries are turned on for your "
                             "Lumiquill account. You can turn these e-mails off in Settings.";

// A count of 1 gives "1 highlight from ...", while 0 and 2 take the plural.
std::string periodLine(const SummaryMail& summary) {
    return std::to_string(summary.highlightCount) +
           (summary.highlightCount == 1 ? " highlight" : " highlights") + " from " + summary.periodStart +
           " to " + summary.periodEnd + ".";
}

// The subject carries the summary's title, so it is escaped, as is the period line. The rendered
// Markdown is inserted as markup, since escaping it would show the tags as text.
std::string htmlBody(const std::string& subject, const SummaryMail& summary) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + mail::escapeHtml(subject) +
           "</title></head>\n<body style=\"font-family: sans-serif; line-height: 1.5; max-width: 40em\">\n" +
           mail::markdownToSafeHtml(summary.markdownText) +
           "<hr>\n<p style=\"color: #666; font-size: 90%\">" + mail::escapeHtml(periodLine(summary)) +
           "<br>\n" + kWhy + "</p>\n</body></html>\n";
}

} // namespace

MailMessage composeSummaryMail(const std::string& to, const SummaryMail& summary) {
    MailMessage message;
    message.to = to;
    message.subject = "Your Lumiquill summary: " + summary.title;
    message.text = summary.markdownText + "\n\n-- \n" + periodLine(summary) + "\n" + kWhy + "\n";
    // Needs the subject set above, which becomes the page title.
    message.html = htmlBody(message.subject, summary);
    return message;
}

} // namespace lumiquill::server
