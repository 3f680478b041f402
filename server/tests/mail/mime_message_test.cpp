// Rendering a MailMessage: headers, encodings, line rules and refusal of anything that could add headers.

#include "mail/mime_message.h"
#include "mail/outbox_mailer.h"
#include "mime_reading.h"

#include <gtest/gtest.h>
#include <regex>

namespace lumiquill::server::testing {
namespace {

using namespace std::chrono_literals;

const mail::Mailbox kFrom{"Lumiquill", "summaries@example.org"};

// Renders at a fixed time, 1704164645 seconds after the epoch, which is 2 January 2024 03:04:05
// UTC, so the Date header can be compared as text.
std::string render(const MailMessage& message, const mail::Mailbox& from = kFrom) {
    return mail::renderMessage(message, from, std::chrono::system_clock::time_point(1704164645s));
}

// Gives the line breaks a rendered body should have: a CRLF pair, a lone CR and a lone LF each
// become one CRLF.
std::string crlf(std::string text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            out += "\r\n";
            // For a pair, steps over the LF too; otherwise "\r\n" would come out as two breaks.
            i += text.compare(i, 2, "\r\n") == 0 ? 1 : 0;
        } else {
            out += text[i];
        }
    }
    return out;
}

TEST(MimeMessage, AKeyGivesTheSameMessageIdOnEverySend) {
    MailMessage message{"reader@example.com", "Weekly", "Hello\n", ""};
    // Without a key, even two renderings at the same fixed time differ, so the time alone does not
    // make the id.
    EXPECT_NE(header(render(message), "Message-ID"), header(render(message), "Message-ID"));
    message.key = "summary.0b6e\r\nBcc: x";
    const auto id = header(render(message), "Message-ID");
    EXPECT_EQ(id, header(render(message), "Message-ID"));
    // Letters, digits and the dot stay, and each other character here becomes an underscore: CR
    // and LF give the first two, colon and space the next two. The domain is that of the sender.
    EXPECT_EQ(id, std::optional<std::string>("<summary.0b6e__Bcc__x@example.org>"));
}

TEST(MimeMessage, MultipartMessageCarriesTheHeadersAndBothParts) {
    const MailMessage message{"reader@example.com", "Weekly", "Hello *you*\n", "<p>Hello <em>you</em></p>\n"};
    const std::string rendered = render(message);

    EXPECT_EQ(header(rendered, "From"), "Lumiquill <summaries@example.org>");
    EXPECT_EQ(header(rendered, "To"), "reader@example.com");
    EXPECT_EQ(header(rendered, "Subject"), "Weekly");
    EXPECT_EQ(header(rendered, "Date"), "Tue, 02 Jan 2024 03:04:05 +0000");
    EXPECT_EQ(header(rendered, "MIME-Version"), "1.0");
    EXPECT_TRUE(
        std::regex_match(*header(rendered, "Message-ID"), std::regex("<[0-9a-f]{32}@example\\.org>")));
    EXPECT_NE(header(rendered, "Message-ID"), header(render(message), "Message-ID"));
    EXPECT_TRUE(header(rendered, "Content-Type")->starts_with("multipart/alternative; boundary="));
    // The LF of the body arrives as CRLF, the line break that mail requires.
    EXPECT_EQ(partText(rendered, "text/plain"), "Hello *you*\r\n");
    EXPECT_EQ(partText(rendered, "text/html"), "<p>Hello <em>you</em></p>\r\n");
}

TEST(MimeMessage, MessageWithoutHtmlIsASingleTextPart) {
    const std::string rendered = render({"reader@example.com", "Code", "Your code is 123456", ""});
    EXPECT_EQ(header(rendered, "Content-Type"), "text/plain; charset=UTF-8");
    // The text has no final line break and must not gain one: partText takes off the CRLF that
    // ends the message itself.
    EXPECT_EQ(partText(rendered, "text/plain"), "Your code is 123456");
}

// Bodies that stress quoted-printable: each must come back unchanged (with CRLF breaks) from a message
// whose every line ends in CRLF and stays within the 998-byte limit.
TEST(MimeMessage, BodiesSurviveQuotedPrintableWithinLineLimits) {
    // Long runs force soft breaks, which must not split an escape such as =3D. Trailing blanks
    // must be encoded, since decoders drop bare ones. The \xC3 run is not valid UTF-8 and must
    // still come back byte for byte. Lines that start with a dot or "From " have a special meaning
    // in SMTP and mailbox files.
    const std::vector<std::string> bodies{
        std::string(5000, 'a'),
        std::string(3000, '=') + "\n" + std::string(1000, ' ') + "x",
        "M\xC3\xA4rz \xF0\x9F\x8E\x89 " + std::string(400, '\xC3') + "end",
        "trailing spaces   \ntrailing tab\t\n\nblank line above",
        ".\n..\n.starts with a dot\n.",
        "lf\ncrlf\r\ncr\rend",
        "From the start\n-- \nsignature",
    };
    for (const auto& text : bodies) {
        SCOPED_TRACE(text.substr(0, 40));
        const std::string rendered = render({"reader@example.com", "s", text, "<p>" + text + "</p>"});
        EXPECT_EQ(partText(rendered, "text/plain"), crlf(text));
        EXPECT_EQ(partText(rendered, "text/html"), crlf("<p>" + text + "</p>"));
        for (const auto& line : crlfLines(rendered)) {
            // Stricter than the 998 bytes mail allows: 78 is the recommended width.
            EXPECT_LE(line.size(), 78u);
            // The lines were split at CRLF, so a CR or LF found inside one has no partner.
            EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "bare CR or LF";
        }
    }
}

TEST(MimeMessage, SubjectsAreFoldedOrEncodedAndNeverStartAHeader) {
    struct Case {
        std::string subject;
        std::string expected; // as a mail program shows it
    };
    // Runs of line breaks become one space, so "Hi\r\nBcc: ..." stays a single subject. The 300
    // letters have no space to fold at and need encoding to fit the width. Text that looks like an
    // encoded word must itself be encoded, or a mail program would decode it and show something
    // else.
    const std::vector<Case> cases{
        {"Your Lumiquill summary: Week 12", "Your Lumiquill summary: Week 12"},
        {"Zusammenfassung f\xC3\xBCr M\xC3\xA4rz \xF0\x9F\x8E\x89",
         "Zusammenfassung f\xC3\xBCr M\xC3\xA4rz \xF0\x9F\x8E\x89"},
        {std::string(40, 'x') + " " + std::string(50, 'y') + " " + std::string(60, 'z'),
         std::string(40, 'x') + " " + std::string(50, 'y') + " " + std::string(60, 'z')},
        {std::string(300, 'w'), std::string(300, 'w')},
        {"Hi\r\nBcc: victim@example.net", "Hi Bcc: victim@example.net"},
        {"Hi\nBcc: victim@example.net\n\nbody", "Hi Bcc: victim@example.net body"},
        {"looks =?UTF-8?B?encoded?=", "looks =?UTF-8?B?encoded?="},
        {std::string(120, '\xC3'), std::string(120, '\xC3')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subject.substr(0, 40));
        const std::string rendered = render({"reader@example.com", c.subject, "text", ""});
        // Compares what a reader would see, so a case may be folded or encoded in whatever way
        // gives the subject back.
        EXPECT_EQ(decodeEncodedWords(*header(rendered, "Subject")), c.expected);
        for (const auto& line : crlfLines(headerBlock(rendered))) {
            EXPECT_FALSE(line.starts_with("Bcc")) << line;
            EXPECT_LE(line.size(), 78u);
            // Printable ASCII only, which also rules out raw UTF-8 bytes: they fail one of the two
            // bounds whether char is signed or not.
            EXPECT_TRUE(
                std::all_of(line.begin(), line.end(), [](char ch) { return ch >= 0x20 && ch < 0x7f; }));
        }
    }
}

TEST(MimeMessage, DisplayNamesAreQuotedOrEncoded) {
    // A comma separates addresses in a header, so a name that holds one must be quoted; quotes
    // inside the name are escaped.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Lumiquill", "Lumiquill <s@example.org>"},
        {"Lumiquill, Summaries", "\"Lumiquill, Summaries\" <s@example.org>"},
        {"Say \"hi\"", "\"Say \\\"hi\\\"\" <s@example.org>"},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(header(render({"r@example.com", "s", "t", ""}, {name, "s@example.org"}), "From"), expected);
    }
    const auto encoded =
        header(render({"r@example.com", "s", "t", ""}, {"L\xC3\xBCmi", "s@example.org"}), "From");
    // Decoding changes only the encoded name; the address has to stand outside it in plain text.
    EXPECT_EQ(decodeEncodedWords(*encoded), "L\xC3\xBCmi <s@example.org>");
}

TEST(MimeMessage, UnusableAddressesAreRefused) {
    // Line breaks could begin a new header, while a comma, a space or angle brackets could turn
    // one recipient into several or into another form. The last entry is well formed but 262
    // characters long.
    const std::vector<std::string> recipients{
        "",
        "no-at-sign",
        "two@@example.com",
        "@example.com",
        "reader@",
        "a b@example.com",
        "reader@example.com\r\nBcc: victim@example.net",
        "reader@example.com\nBcc: v@example.net",
        "Reader <reader@example.com>",
        "<reader@example.com>\r\n",
        "a,b@example.com",
        "a@example.com>",
        std::string(250, 'a') + "@example.com",
    };
    for (const auto& to : recipients) {
        EXPECT_THROW(render({to, "s", "t", ""}), MailError) << to;
    }
    for (const std::string from :
         {"Evil\r\nBcc: v@example.net <s@example.org>", "s@example.org\n", "nobody"}) {
        // The sender is checked in the constructor, so a bad setting shows up at once and not with
        // the first message.
        EXPECT_THROW(OutboxMailer("/nonexistent", from), MailError) << from;
    }
}

} // namespace
} // namespace lumiquill::server::testing
