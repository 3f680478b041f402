// The .eml outbox: one complete file per message, unique names in sending order, a private folder.

#include "mail/mailer_setup.h"
#include "mail/outbox_mailer.h"
#include "mime_reading.h"
#include "temp_dir.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace lumiquill::server::testing {
namespace {

// Sorted by name, since directory iteration has no defined order; the tests rely on name order
// being sending order.
std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string contentOf(const std::filesystem::path& file) {
    // Binary mode keeps each CRLF as written, which the reading helpers search for.
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(OutboxMailer, WritesOneCompleteFilePerMessageInSendingOrder) {
    TempDir dir;
    const auto folder = dir.path() / "outbox";
    OutboxMailer mailer(folder, "Lumiquill <summaries@example.org>");
    // Thirty quick sends need names that stay unique within one moment and sort correctly past
    // ten: with a plain counter, "10" would come before "2".
    for (int i = 0; i < 30; ++i) {
        mailer.send({"reader@example.com", "Message " + std::to_string(i), "Body " + std::to_string(i), ""});
    }

    const auto files = filesIn(folder);
    ASSERT_EQ(files.size(), 30u) << "a name was reused, or a temporary file was left behind";
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(files[i].extension(), ".eml");
        const std::string message = contentOf(files[i]);
        EXPECT_EQ(header(message, "From"), "Lumiquill <summaries@example.org>");
        // The file at position i must hold message i, which ties the name order to the sending
        // order.
        EXPECT_EQ(header(message, "Subject"), "Message " + std::to_string(i));
        EXPECT_EQ(partText(message, "text/plain"), "Body " + std::to_string(i));
        // Mails can hold sign-in codes, so files are limited to the owner, and so is the folder,
        // checked after the loop.
        EXPECT_EQ(std::filesystem::status(files[i]).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

TEST(OutboxMailer, FailuresAreMailErrorsAndLeaveNothingBehind) {
    TempDir dir;
    std::ofstream(dir.path() / "taken") << "a file where the folder should be";
    // Construction succeeds although a file is in the way; the failure appears on send, as a
    // MailError like the others.
    OutboxMailer blocked(dir.path() / "taken", "s@example.org");
    EXPECT_THROW(blocked.send({"reader@example.com", "s", "t", ""}), MailError);

    OutboxMailer mailer(dir.path() / "outbox", "s@example.org");
    EXPECT_THROW(mailer.send({"not an address", "s", "t", ""}), MailError);
    // A missing folder and an empty one both pass. The exists check comes first because filesIn
    // throws for a folder that is not there.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "outbox") && !filesIn(dir.path() / "outbox").empty());
}

TEST(MailerSetup, WithoutAnSmtpUrlMessagesGoToTheOutbox) {
    TempDir dir;
    // The lookup passed in finds nothing for any name, so the outcome does not depend on the
    // machine's own settings.
    const auto mailer = makeMailer({"", dir.path() / "mail", "Lumiquill <summaries@localhost>"},
                                   [](const std::string&) { return std::nullopt; });
    mailer->send({"reader@example.com", "Hello", "Text", "<p>Text</p>"});
    const auto files = filesIn(dir.path() / "mail");
    ASSERT_EQ(files.size(), 1u);
    // The domain comes from the sender's address, and one without a dot, such as localhost, is
    // accepted.
    EXPECT_TRUE(header(contentOf(files[0]), "Message-ID")->ends_with("@localhost>"));
}

} // namespace
} // namespace lumiquill::server::testing
