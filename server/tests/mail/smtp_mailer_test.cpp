// SMTP delivery through libcurl against the loopback sink.

#include "free_port.h"
#include "mail/mailer_setup.h"
#include "mail/smtp_endpoint.h"
#include "mail/smtp_mailer.h"
#include "mime_reading.h"
#include "smtp_sink.h"

#include <gtest/gtest.h>
#include <map>

namespace lumiquill::server::testing {
namespace {

using namespace std::chrono_literals;

const std::string kUser = "relay-user-5f2c";
const std::string kPassword = "relay-secret-9d41";

SmtpSettings settingsFor(const std::string& url) {
    SmtpSettings settings;
    settings.url = url;
    settings.from = "Lumiquill <summaries@example.org>";
    settings.connectTimeout = 2s;
    settings.totalTimeout = 10s;
    return settings;
}

MailEnvironment environmentWith(std::map<std::string, std::string> variables) {
    return [variables](const std::string& name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        return found == variables.end() ? std::nullopt : std::optional(found->second);
    };
}

TEST(SmtpMailer, DeliversTheMessageIntactWithItsEnvelope) {
    SmtpSink sink;
    const std::string text = "First line\n.\n..two dots\n.one dot\nlast";
    SmtpMailer(settingsFor(sink.url())).send({"reader@example.com", "Weekly", text, "<p>.</p>\n.\n"});

    ASSERT_TRUE(sink.waitForMessages(1, 5s));
    const SinkMessage received = sink.messages().at(0);
    EXPECT_EQ(received.mailFrom, "summaries@example.org");
    EXPECT_EQ(received.rcptTo, std::vector<std::string>{"reader@example.com"});
    EXPECT_EQ(header(received.data, "To"), "reader@example.com");
    EXPECT_EQ(header(received.data, "Subject"), "Weekly");
    EXPECT_EQ(partText(received.data, "text/plain"), "First line\r\n.\r\n..two dots\r\n.one dot\r\nlast");
    EXPECT_EQ(partText(received.data, "text/html"), "<p>.</p>\r\n.\r\n");
}

TEST(SmtpMailer, TemporaryRefusalIsAMailErrorAndTheNextMessageGoesThrough) {
    SmtpSink sink;
    sink.failNextMessages(1);
    SmtpMailer mailer(settingsFor(sink.url()));
    EXPECT_THROW(mailer.send({"reader@example.com", "s", "first", ""}), MailError);
    mailer.send({"reader@example.com", "s", "second", ""});
    ASSERT_TRUE(sink.waitForMessages(1, 5s));
    EXPECT_EQ(sink.messages().size(), 1u);
    EXPECT_EQ(partText(sink.messages().at(0).data, "text/plain"), "second");
}

TEST(SmtpMailer, LogsInWithTheCredentialsFromTheEnvironment) {
    SmtpSink sink;
    sink.requireLogin(kUser, kPassword);
    const auto mailer = makeMailer(
        {sink.url(), "", "summaries@example.org"},
        environmentWith({{"LUMIQUILL_SMTP_USERNAME", kUser}, {"LUMIQUILL_SMTP_PASSWORD", kPassword}}));
    mailer->send({"reader@example.com", "s", "t", ""});
    EXPECT_TRUE(sink.waitForMessages(1, 5s));
}

// Each failure is reported as a MailError whose text names neither the user nor the password.
TEST(SmtpMailer, FailuresNeverRevealTheCredentials) {
    SmtpSink sink;
    sink.requireLogin(kUser, "another password");
    SmtpSink busy;
    busy.failNextMessages(1);
    for (const std::string& url :
         {sink.url(), busy.url(), "smtp://127.0.0.1:" + std::to_string(freeLoopbackPort())}) {
        SCOPED_TRACE(url);
        SmtpSettings settings = settingsFor(url);
        settings.username = kUser;
        settings.password = kPassword;
        try {
            SmtpMailer(settings).send({"reader@example.com", "s", "t", ""});
            ADD_FAILURE() << "no MailError";
        } catch (const MailError& error) {
            const std::string what = error.what();
            EXPECT_EQ(what.find(kUser), std::string::npos) << what;
            EXPECT_EQ(what.find(kPassword), std::string::npos) << what;
            EXPECT_NE(what.find("127.0.0.1"), std::string::npos) << what;
        }
    }
    EXPECT_TRUE(sink.messages().empty());
}

TEST(SmtpEndpoint, TlsIsRequiredUnlessTheRelayIsThisMachine) {
    using mail::SmtpTls;
    const std::vector<std::pair<std::string, SmtpTls>> cases{
        {"smtp://mail.example.com:587", SmtpTls::StartTlsNeeded},
        {"smtp://192.0.2.7", SmtpTls::StartTlsNeeded},
        {"smtp://127.example.com", SmtpTls::StartTlsNeeded},
        {"smtp://localhost.example.com", SmtpTls::StartTlsNeeded},
        {"smtp://[2001:db8::1]:25", SmtpTls::StartTlsNeeded},
        {"smtps://mail.example.com", SmtpTls::Implicit},
        {"smtps://127.0.0.1:465", SmtpTls::Implicit},
        {"smtp://127.0.0.1:2525", SmtpTls::StartTlsIfOffered},
        {"smtp://127.1.2.3", SmtpTls::StartTlsIfOffered},
        {"smtp://localhost:25", SmtpTls::StartTlsIfOffered},
        {"SMTP://LOCALHOST", SmtpTls::StartTlsIfOffered},
        {"smtp://[::1]:25", SmtpTls::StartTlsIfOffered},
    };
    for (const auto& [url, tls] : cases) {
        EXPECT_EQ(mail::parseSmtpUrl(url).tls, tls) << url;
    }
    for (const std::string url : {"", "mail.example.com", "http://mail.example.com", "smtp://",
                                  "smtp://user:pass@mail.example.com", "smtp://user@mail.example.com"}) {
        EXPECT_THROW(mail::parseSmtpUrl(url), MailError) << url;
    }
}

} // namespace
} // namespace lumiquill::server::testing
