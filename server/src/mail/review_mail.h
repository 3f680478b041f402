#pragma once
// The e-mail that carries a day's review: each passage quoted with its source, in the review's order.

#include "mail/mailer.h"

#include <optional>
#include <string>
#include <vector>

namespace lumiquill::server {

struct ReviewMailPassage {
    std::string content;
    std::optional<std::string> source;
};

struct ReviewMail {
    std::string date; // yyyy-MM-dd, as shown to the reader
    std::vector<ReviewMailPassage> passages;
};

// Subject "Your Lumiquill review for <date>"; a plain text part and an HTML part, every text of the
// reader's escaped and no link in either, ending in a footer that says why the mail came and where
// to turn such mails off.
MailMessage composeReviewMail(const std::string& to, const ReviewMail& review);

} // namespace lumiquill::server
