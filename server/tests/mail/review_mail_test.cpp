// The review e-mail: subject, every passage quoted with its source, and nothing of the reader's that
// could act as markup or a link.

#include "mail/review_mail.h"

#include <gtest/gtest.h>

namespace lumiquill::server::testing {
namespace {

TEST(ReviewMail, QuotesEachPassageWithItsSourceAndEscapesEverything) {
    const ReviewMail review{
        "2024-03-05",
        {{"Deep work is rare.\nAnd valuable.", "Deep Work"},
         {"<script>alert(1)</script> & <a href=\"javascript:x\">run</a>", "<b>Evil</b> Book"},
         {"No source here", std::nullopt}}};
    const MailMessage message = composeReviewMail("reader@example.com", review);
    EXPECT_EQ(message.to, "reader@example.com");
    EXPECT_EQ(message.subject, "Your Lumiquill review for 2024-03-05");
    EXPECT_NE(message.text.find("> Deep work is rare.\n> And valuable.\n  - Deep Work\n"), std::string::npos)
        << message.text;
    EXPECT_NE(message.text.find("> No source here\n  - Unknown source\n"), std::string::npos);
    for (const char* present :
         {"Deep work is rare.", "&lt;script&gt;alert(1)&lt;/script&gt; &amp; &lt;a href=",
          "&mdash; &lt;b&gt;Evil&lt;/b&gt; Book", "Settings"}) {
        EXPECT_NE(message.html.find(present), std::string::npos) << present << "\n" << message.html;
    }
    for (const char* absent : {"<script", "<a ", "href=\"", "<b>"}) {
        EXPECT_EQ(message.html.find(absent), std::string::npos) << absent << "\n" << message.html;
    }
    EXPECT_EQ(message.text.find("http"), std::string::npos) << "no link at all";
}

} // namespace
} // namespace lumiquill::server::testing
