// The summary e-mail: subject, text with its footer, and HTML that shows only what is safe.

#include "mail/summary_mail.h"

#include <gtest/gtest.h>

namespace lumiquill::server::testing {
namespace {

const SummaryMail kSummary{"Week 12", "# Focus\n\n- Read *more*\n", "2024-03-18", "2024-03-24", 7};

TEST(SummaryMail, SubjectTextAndFooter) {
    const MailMessage message = composeSummaryMail("reader@example.com", kSummary);
    EXPECT_EQ(message.to, "reader@example.com");
    EXPECT_EQ(message.subject, "Your Lumiquill summary: Week 12");
    EXPECT_TRUE(message.text.starts_with(kSummary.markdownText));
    for (const std::string& part : {message.text, message.html}) {
        EXPECT_NE(part.find("7 highlights from 2024-03-18 to 2024-03-24"), std::string::npos);
        EXPECT_NE(part.find("Settings"), std::string::npos);
    }
    EXPECT_NE(message.html.find("<h1>Focus</h1>"), std::string::npos);
    EXPECT_NE(message.html.find("<li>Read <em>more</em></li>"), std::string::npos);
}

TEST(SummaryMail, HtmlKeepsFormattingAndDropsAnythingActive) {
    struct Case {
        std::string markdown;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const std::vector<Case> cases{
        {"<script>alert(1)</script>", {}, {"<script", "alert"}},
        {"Inline <img src=x onerror=alert(1)> tag", {"Inline"}, {"<img", "onerror"}},
        {"a < b & \"c\"", {"a &lt; b &amp; &quot;c&quot;"}, {}},
        {"[run](javascript:alert(1))", {"run"}, {"javascript", "<a"}},
        {"[run](JaVaScRiPt:alert(1))", {"run"}, {"alert", "<a"}},
        {"[mail](mailto:a@example.com) [data](data:text/html,x) [rel](/settings)",
         {"mail", "data", "rel"},
         {"<a"}},
        {"<javascript:alert(1)>", {}, {"<a"}},
        {"[site](https://example.org/a?b=1&c=2) <http://example.net>",
         {"<a href=\"https://example.org/a?b=1&amp;c=2\">site</a>", "<a href=\"http://example.net\">"},
         {}},
        {"![tracker](https://example.org/pixel.png)", {"tracker"}, {"<img"}},
        {"## Next\n\n**bold** and _it_", {"<h2>Next</h2>", "<strong>bold</strong>", "<em>it</em>"}, {}},
        {"- [ ] open\n- [x] done\n- plain", {"\u2610 open", "\u2611 done", "<li>plain</li>"}, {"[ ]", "[x]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markdown);
        const std::string html = composeSummaryMail("r@example.com", {"t", c.markdown, "a", "b", 1}).html;
        for (const auto& text : c.present) {
            EXPECT_NE(html.find(text), std::string::npos) << text << " missing from " << html;
        }
        for (const auto& text : c.absent) {
            EXPECT_EQ(html.find(text), std::string::npos) << text << " found in " << html;
        }
    }
}

TEST(SummaryMail, TitleIsEscapedInTheHtml) {
    const MailMessage message = composeSummaryMail("r@example.com", {"<b>Week</b>", "text", "a", "b", 1});
    EXPECT_NE(message.html.find("<title>Your Lumiquill summary: &lt;b&gt;Week&lt;/b&gt;</title>"),
              std::string::npos);
    EXPECT_EQ(message.html.find("<b>"), std::string::npos);
}

} // namespace
} // namespace lumiquill::server::testing
