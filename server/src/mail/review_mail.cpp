/*
 * Composes the daily review mail twice from the same passages, as plain text and as HTML.
 * composeReviewMail sets the subject first, because the HTML version repeats it as its title. Both
 * versions keep the order of the passages and use the same fallback for a missing source.
 */
#include "mail/review_mail.h"

#include "mail/html_text.h"

namespace lumiquill::server {
namespace {

constexpr const char* kWhyReviewMail =
    "You receive this e-mail because the daily review e-mail is turned on for your "
    "Lumiquill account. You can turn these e-mails off in Settings.";
constexpr const char* kNoSource = "Unknown source";

std::string reviewTextBody(const ReviewMail& review) {
    std::string out = "Your review for " + review.date + ":\n";
    for (const ReviewMailPassage& passage : review.passages) {
        out += '\n';
        std::size_t start = 0;
        // Every line of the passage quoted, so a line of its own never reads as the mail's.
        while (start <= passage.content.size()) {
            // On the last line find returns npos, which min turns into the content's size, so
            // start then passes the size and the loop ends. For "a\nb" the lines are 0 to 1 and 2
            // to 3, and start stops at 4. Empty content still gives one "> " line.
            const std::size_t end = std::min(passage.content.find('\n', start), passage.content.size());
            out += "> " + passage.content.substr(start, end - start) + "\n";
            start = end + 1;
        }
        out += "  - " + passage.source.value_or(kNoSource) + "\n";
    }
    // "-- " with its trailing space is the usual signature separator, which mail programs
    // recognise only in that exact form.
    return out + "\n-- \n" + kWhyReviewMail + "\n";
}

std::string reviewHtmlBody(const std::string& subject, const ReviewMail& review) {
    std::string out =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + mail::escapeHtml(subject) +
        "</title></head>\n<body style=\"font-family: sans-serif; line-height: 1.5; max-width: 40em\">\n";
    out += "<p>Your review for " + mail::escapeHtml(review.date) + ":</p>\n";
    for (const ReviewMailPassage& passage : review.passages) {
        // pre-wrap keeps the passage's own line breaks, which HTML would otherwise collapse into
        // spaces.
        out += "<blockquote style=\"white-space: pre-wrap\">" + mail::escapeHtml(passage.content) +
               "</blockquote>\n<p style=\"color: #666\">&mdash; " +
               mail::escapeHtml(passage.source.value_or(kNoSource)) + "</p>\n";
    }
    return out + "<hr>\n<p style=\"color: #666; font-size: 90%\">" + kWhyReviewMail +
           "</p>\n</body></html>\n";
}

} // namespace

MailMessage composeReviewMail(const std::string& to, const ReviewMail& review) {
    MailMessage message;
    message.to = to;
    message.subject = "Your Lumiquill review for " + review.date;
    message.text = reviewTextBody(review);
    message.html = reviewHtmlBody(message.subject, review);
    return message;
}

} // namespace lumiquill::server
