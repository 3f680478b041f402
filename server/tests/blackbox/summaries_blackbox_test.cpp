// Summaries and summary e-mails through the real lumiquill-server binary: a requested summary is
// written in the background and found by search; a due e-mail arrives exactly once, in the outbox or at
// an SMTP server; two
// instances on one PostgreSQL database share the work without doing any of it twice, and a killed
// instance's job is finished by the other. The PostgreSQL cases read the job table directly to see
// who did what. Days and daily times are read at noon UTC on the servers' moved clock, whatever the hour.

#include "postgres_cluster.h"
#include "server_process.h"
#include "smtp_sink.h"
#include "test_moment.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace lumiquill::server::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

std::string uniqueEmail(const std::string& name) {
    static std::atomic<int> counter{0};
    return name + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "@example.com";
}

std::string isoInstant(std::chrono::system_clock::time_point at) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm fields{};
    gmtime_r(&seconds, &fields);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &fields);
    return text;
}

// The servers' now: noon UTC today, and running.
std::chrono::system_clock::time_point now() {
    return TestMoment::middayUtc().now();
}

std::string today() {
    return isoInstant(now()).substr(0, 10);
}

// Flags for a server at the tests' moment, in `zone`.
std::vector<std::string> atMidday(std::vector<std::string> args, const char* zone = "UTC") {
    args.insert(args.begin(), {"--time-zone", zone});
    for (std::string& arg : TestMoment::middayUtc().serverArgs()) {
        args.push_back(std::move(arg));
    }
    return args;
}

struct Api {
    const ServerProcess& server;
    std::string token;

    json send(const std::string& method, const std::string& path, const std::string& body = {},
              int expectedStatus = 200) const {
        auto client = server.client();
        const httplib::Headers headers{{"Authorization", "Bearer " + token}};
        const auto result = method == "GET"      ? client->Get(path.c_str(), headers)
                            : method == "DELETE" ? client->Delete(path.c_str(), headers)
                            : method == "PUT" ? client->Put(path.c_str(), headers, body, "application/json")
                                              : client->Post(path.c_str(), headers, body, "application/json");
        if (!result) {
            ADD_FAILURE() << method << " " << path << ": no answer";
            return nullptr;
        }
        EXPECT_EQ(result->status, expectedStatus) << method << " " << path << ": " << result->body;
        return json::parse(result->body, nullptr, false);
    }

    std::string capture(const std::string& content) const {
        const json body = {{"content", content}, {"createdDate", isoInstant(now())}};
        return send("POST", "/api/v1/highlights", body.dump(), 201)["id"];
    }

    std::string requestSummary() const {
        const json body = {{"dateInterval", {{"startDate", today()}, {"endDate", today()}}},
                           {"categories", nullptr},
                           {"summarizationType", "AUTO"}};
        const json created = send("POST", "/api/v1/summaries", body.dump(), 201);
        EXPECT_EQ(created["processed"], 0);
        return created["id"];
    }

    void enableDailyMailFrom(std::chrono::system_clock::time_point start, const std::string& email) const {
        const json settings = {
            {"email", email}, {"frequency", "DAILY"}, {"startDate", isoInstant(start)}, {"enabled", true}};
        send("PUT", "/api/v1/notifications/settings", settings.dump());
    }
};

Api signedUp(const ServerProcess& server, const std::string& name) {
    return {server, signUpUser(server, uniqueEmail(name)).sessionToken};
}

// Polls until `done` holds or the time is up.
template <typename Predicate>
bool eventually(Predicate done, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(100ms);
    }
    return done();
}

TEST(SummariesBlackBox, RequestedSummaryIsWrittenWithinSecondsCitesItsHighlightsAndIsFoundBySearch) {
    // The default tick is a minute: only the wake-up on request makes this fast.
    ServerProcess server(atMidday({}));
    const Api alice = signedUp(server, "alice");
    const std::string highlight =
        alice.capture("Deploy the staging cluster before Friday. Review the rollback plan with the team.");
    const std::string id = alice.requestSummary();

    json summary;
    ASSERT_TRUE(eventually(
        [&] {
            summary = alice.send("GET", "/api/v1/summaries/" + id);
            return summary["processed"] == 1;
        },
        10s))
        << summary.dump();
    const std::string text = summary["summaryText"];
    EXPECT_NE(text.find("[1]"), std::string::npos) << text;
    ASSERT_EQ(summary["highlights"].size(), 1u) << summary.dump();
    EXPECT_EQ(summary["highlights"][0]["id"], highlight);
    EXPECT_EQ(summary["source"], "MANUAL");

    const json found = alice.send("GET", "/api/v1/summaries?fromDate=" + today() + "&searchTerm=staging");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]["id"], id);
    EXPECT_EQ(alice.send("GET", "/api/v1/summaries?fromDate=" + today() + "&searchTerm=nowhere"),
              json::array());

    const Api bob = signedUp(server, "bob");
    bob.send("GET", "/api/v1/summaries/" + id, {}, 404);
    EXPECT_EQ(bob.send("GET", "/api/v1/summaries?fromDate=" + today()), json::array());
}

// Where a test's server instances deliver mail: an .eml folder, or an SMTP server on loopback.
enum class Transport { Outbox, Smtp };

class MailCatcher {
public:
    explicit MailCatcher(Transport transport)
        : transport_(transport) {}
    ~MailCatcher() {
        std::error_code ignored;
        std::filesystem::remove_all(outbox_, ignored);
    }
    std::vector<std::string> serverArgs() const {
        // These tests sign users up without reading their mail: no address confirmation at sign-up.
        return transport_ == Transport::Smtp
                   ? std::vector<std::string>{"--smtp-url", sink_.url(), "--sign-up-verification", "off"}
                   : std::vector<std::string>{"--mail-outbox", outbox_.string()};
    }
    // The outbox's messages as written, oldest first.
    std::vector<std::string> outboxMessages() const {
        std::vector<std::filesystem::path> files;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(outbox_, error)) {
            if (entry.path().extension() == ".eml") {
                files.push_back(entry.path());
            }
        }
        std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
            return std::filesystem::last_write_time(a) < std::filesystem::last_write_time(b);
        });
        std::vector<std::string> messages;
        for (const auto& file : files) {
            std::ifstream in(file, std::ios::binary);
            messages.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return messages;
    }
    std::vector<std::string> recipients() const {
        std::vector<std::string> to;
        if (transport_ == Transport::Smtp) {
            for (const SinkMessage& message : sink_.messages()) {
                to.insert(to.end(), message.rcptTo.begin(), message.rcptTo.end());
            }
            return to;
        }
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(outbox_, error)) {
            if (entry.path().extension() == ".eml") {
                to.push_back(toHeaderOf(entry.path()));
            }
        }
        return to;
    }

private:
    static std::string toHeaderOf(const std::filesystem::path& file) {
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("To: ", 0) == 0) {
                return line.substr(4, line.find_last_not_of("\r") - 3);
            }
        }
        return {};
    }

    Transport transport_;
    std::filesystem::path outbox_ = std::filesystem::temp_directory_path() /
                                    ("lumiquill-outbox-" + std::to_string(std::random_device()()));
    SmtpSink sink_;
};

std::vector<std::string> joined(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

std::string transportName(const ::testing::TestParamInfo<Transport>& info) {
    return info.param == Transport::Smtp ? "Smtp" : "Outbox";
}

class DueMail : public ::testing::TestWithParam<Transport> {};

// To the account's own (verified) address: no confirmation first.
TEST_P(DueMail, ArrivesExactlyOnce) {
    const MailCatcher mail(GetParam());
    ServerProcess server(atMidday(joined({"--scheduler-tick-seconds", "1"}, mail.serverArgs())));
    const std::string address = uniqueEmail("alice");
    const Api alice{server, signUpUser(server, address).sessionToken};
    alice.capture("Plant the tomatoes after the last frost.");
    alice.enableDailyMailFrom(now() + 3s, address);

    ASSERT_TRUE(eventually([&] { return !mail.recipients().empty(); }, 15s));
    std::this_thread::sleep_for(3s); // three more ticks
    EXPECT_EQ(mail.recipients(), std::vector<std::string>{address});
    const json listed = alice.send("GET", "/api/v1/summaries?fromDate=2000-01-01");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["source"], "SCHEDULED");
    EXPECT_EQ(listed[0]["processed"], 1);
}

// The text of a quoted-printable body as a reader sees it (soft line breaks and "=3D" are all a link
// needs).
std::string unquoted(std::string text) {
    for (auto at = text.find("=\r\n"); at != std::string::npos; at = text.find("=\r\n", at)) {
        text.erase(at, 3);
    }
    for (auto at = text.find("=3D"); at != std::string::npos; at = text.find("=3D", at + 1)) {
        text.replace(at, 3, "=");
    }
    return text;
}

// Another address than the account's gets a confirmation mail and no summary; its link opens a page
// (changing nothing) whose button confirms it, and the next run of the schedule sends the summary.
TEST(NotificationAddress, GetsSummariesOnlyAfterItsLinkConfirmedIt) {
    const MailCatcher mail(Transport::Outbox);
    ServerProcess server(atMidday(joined({"--scheduler-tick-seconds", "1"}, mail.serverArgs())));
    const Api alice = signedUp(server, "alice");
    alice.capture("Plant the tomatoes after the last frost.");
    // The first occurrence, once the address has been confirmed below.
    const auto due = now() + 15s;
    alice.enableDailyMailFrom(due, "reader@example.com");
    EXPECT_EQ(alice.send("GET", "/api/v1/notifications/settings")["emailConfirmed"], false);

    ASSERT_TRUE(eventually([&] { return !mail.outboxMessages().empty(); }, 15s));
    std::this_thread::sleep_for(3s); // three more ticks
    auto messages = mail.outboxMessages();
    ASSERT_EQ(messages.size(), 1u) << "the confirmation only";
    EXPECT_EQ(mail.recipients(), std::vector<std::string>{"reader@example.com"});
    EXPECT_NE(messages[0].find("Subject: Confirm your address"), std::string::npos) << messages[0];
    alice.enableDailyMailFrom(due, "reader@example.com");
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(mail.outboxMessages().size(), 1u) << "saving again sends no second confirmation";

    const std::string text = unquoted(messages[0]);
    const std::string prefix = server.baseUrl() + "/notifications/confirm?token=";
    const auto at = text.find(prefix);
    ASSERT_NE(at, std::string::npos) << text;
    const std::string token = text.substr(at + prefix.size(), 64);
    auto browser = server.client();
    const auto opened = browser->Get(("/notifications/confirm?token=" + token).c_str());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->status, 200);
    EXPECT_NE(opened->body.find("<form method=\"post\""), std::string::npos) << opened->body;
    EXPECT_EQ(alice.send("GET", "/api/v1/notifications/settings")["emailConfirmed"], false)
        << "opening the link confirms nothing";
    const auto confirmed = browser->Post("/notifications/confirm", httplib::Params{{"token", token}});
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(confirmed->status, 200) << confirmed->body;
    EXPECT_EQ(alice.send("GET", "/api/v1/notifications/settings")["emailConfirmed"], true);
    const auto again = browser->Post("/notifications/confirm", httplib::Params{{"token", token}});
    EXPECT_EQ(again->status, 404) << "single use";

    ASSERT_TRUE(eventually([&] { return mail.outboxMessages().size() == 2; }, 25s));
    messages = mail.outboxMessages();
    EXPECT_NE(messages[1].find("Subject: Your Lumiquill summary"), std::string::npos) << messages[1];
    EXPECT_EQ(mail.recipients(), (std::vector<std::string>{"reader@example.com", "reader@example.com"}));
}

// One confirmation mail an hour goes to an address, however many accounts name it,
// and deleting an account that asked does not renew it.
TEST(NotificationAddress, GetsOneConfirmationAnHourWhicheverAccountsAsk) {
    const MailCatcher mail(Transport::Outbox);
    ServerProcess server(atMidday(joined({"--scheduler-tick-seconds", "1"}, mail.serverArgs())));
    const auto start = now() + 1h;
    const Api first = signedUp(server, "first");
    first.enableDailyMailFrom(start, "stranger@example.com");
    ASSERT_TRUE(eventually([&] { return mail.recipients().size() == 1; }, 15s));
    for (const char* name : {"second", "third", "fourth"}) {
        const Api another = signedUp(server, name);
        another.enableDailyMailFrom(start, "Stranger@Example.com"); // the same address, written otherwise
        EXPECT_EQ(another.send("GET", "/api/v1/notifications/settings")["emailConfirmed"], false);
    }
    first.send("DELETE", "/api/v1/account");
    const Api fifth = signedUp(server, "fifth");
    fifth.enableDailyMailFrom(start, "stranger@example.com");
    std::this_thread::sleep_for(3s); // three ticks, and the queued jobs woken at once
    EXPECT_EQ(mail.recipients(), std::vector<std::string>{"stranger@example.com"});

    // Another address is not held back by it.
    fifth.enableDailyMailFrom(start, "reader@example.com");
    EXPECT_TRUE(eventually([&] { return mail.recipients().size() == 2; }, 15s));
}

// Switching summary e-mails on after today's chosen time sends none at once; the
// schedule starts with its next occurrence (tomorrow's).
TEST(NotificationSchedule, SwitchedOnAfterTodaysTimeSendsNothingUntilTheNextOccurrence) {
    const MailCatcher mail(Transport::Outbox);
    ServerProcess server(atMidday(joined({"--scheduler-tick-seconds", "1"}, mail.serverArgs())));
    const std::string address = uniqueEmail("alice");
    const Api alice{server, signUpUser(server, address).sessionToken};
    alice.capture("Plant the tomatoes after the last frost.");
    alice.enableDailyMailFrom(now() - 10min, address); // today's time has passed
    std::this_thread::sleep_for(4s);                   // four ticks
    EXPECT_TRUE(mail.recipients().empty());
    EXPECT_EQ(alice.send("GET", "/api/v1/summaries?fromDate=2000-01-01"), json::array())
        << "no summary was written for it either";
}

// The settings' clock is UTC whatever the server's zone (thirteen hours from it here): a daily time
// seconds ahead sends one summary e-mail then, and not before.
TEST(NotificationSchedule, FiresAtTheUtcTimeOfDayOfStartDate) {
    const MailCatcher mail(Transport::Outbox);
    ServerProcess server(
        atMidday(joined({"--scheduler-tick-seconds", "1"}, mail.serverArgs()), "Pacific/Auckland"));
    const std::string address = uniqueEmail("alice");
    const Api alice{server, signUpUser(server, address).sessionToken};
    alice.capture("Plant the tomatoes after the last frost.");
    const auto due = now() + 12s;
    alice.enableDailyMailFrom(due, address); // as the client sends it: no zone, read as UTC

    EXPECT_FALSE(eventually([&] { return !mail.outboxMessages().empty(); },
                            std::chrono::duration_cast<std::chrono::seconds>(due - now() - 2s)))
        << "nothing before the time";
    ASSERT_TRUE(eventually([&] { return !mail.outboxMessages().empty(); }, 15s));
    std::this_thread::sleep_for(3s);
    const auto messages = mail.outboxMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Subject: Your Lumiquill summary"), std::string::npos) << messages[0];
    EXPECT_EQ(mail.recipients(), std::vector<std::string>{address});
}

// With real mail delivery a new account confirms its address first: the stand-in mails the code
// through the same SMTP server, and the sign-up completes only with it.
TEST(SignUpOverSmtp, CompletesOnlyWithTheMailedCode) {
    SmtpSink sink;
    ServerProcess server({"--smtp-url", sink.url()});
    auto client = server.client();
    std::string token;
    const auto post = [&](const std::string& path, const httplib::Params& form) {
        httplib::Headers headers{{"Clerk-API-Version", "2026-05-12"}};
        if (!token.empty()) {
            headers.emplace("Authorization", token);
        }
        const auto result = client->Post((path + "?_is_native=1").c_str(), headers, form);
        if (result && result->has_header("Authorization")) {
            token = result->get_header_value("Authorization");
        }
        return result ? json::parse(result->body, nullptr, false) : json();
    };
    post("/v1/client", {});
    const json signUp =
        post("/v1/client/sign_ups", {{"email_address", "new@example.com"}, {"password", "a good one"}});
    ASSERT_EQ(signUp["response"]["status"], "missing_requirements") << signUp.dump();
    const std::string path = "/v1/client/sign_ups/" + signUp["response"]["id"].get<std::string>();
    post(path + "/prepare_verification", {{"strategy", "email_code"}});
    ASSERT_TRUE(sink.waitForMessages(1, 10s));
    const SinkMessage mail = sink.messages().at(0);
    EXPECT_EQ(mail.rcptTo, std::vector<std::string>{"new@example.com"});
    const auto at = mail.data.find("code is ");
    ASSERT_NE(at, std::string::npos) << mail.data;
    const json done = post(path + "/attempt_verification",
                           {{"strategy", "email_code"}, {"code", mail.data.substr(at + 8, 6)}});
    EXPECT_EQ(done["response"]["status"], "complete") << done.dump();
}

INSTANTIATE_TEST_SUITE_P(Sqlite, DueMail, ::testing::Values(Transport::Outbox, Transport::Smtp),
                         transportName);

// One text value from the database, "" when no row.
std::string queryText(const std::string& url, const std::string& sql) {
    PGconn* conn = PQconnectdb(url.c_str());
    PGresult* result = PQexec(conn, sql.c_str());
    std::string value;
    if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0) {
        value = PQgetvalue(result, 0, 0);
    } else if (PQresultStatus(result) != PGRES_TUPLES_OK) {
        ADD_FAILURE() << PQerrorMessage(conn);
    }
    PQclear(result);
    PQfinish(conn);
    return value;
}

class TwoInstancesOnPostgres : public ::testing::TestWithParam<Transport> {};

TEST_P(TwoInstancesOnPostgres, SendEachMailOnceAndRunEachJobOnce) {
    const std::string url = sharedPostgresCluster().createDatabase();
    const MailCatcher mail(GetParam());
    const auto args = atMidday(joined({"--scheduler-tick-seconds", "1"}, mail.serverArgs()));
    const auto first = ServerProcess::onPostgres(url, args);
    const auto second = ServerProcess::onPostgres(url, args);
    const std::string address = uniqueEmail("alice");
    const Api alice{*first, signUpUser(*first, address).sessionToken};
    alice.capture("Measure twice and cut once when building shelves.");
    alice.enableDailyMailFrom(now() + 3s, address); // verified: no confirmation
    std::vector<std::string> ids;
    for (int i = 0; i < 6; ++i) {
        ids.push_back(alice.requestSummary());
    }

    ASSERT_TRUE(eventually(
        [&] {
            return queryText(url, "SELECT COUNT(*) FROM jobs WHERE state <> 'done'") == "0" &&
                   queryText(url, "SELECT COUNT(*) FROM jobs") == "7";
        },
        20s));
    std::this_thread::sleep_for(3s); // more ticks of both instances
    EXPECT_EQ(mail.recipients(), std::vector<std::string>{address});
    EXPECT_EQ(queryText(url, "SELECT COUNT(*) FROM jobs WHERE attempts <> 1"), "0")
        << "each job claimed once";
    EXPECT_EQ(queryText(url, "SELECT COUNT(*) FROM scheduled_mails"), "1");
    for (const auto& id : ids) {
        EXPECT_EQ(alice.send("GET", "/api/v1/summaries/" + id)["processed"], 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Postgres, TwoInstancesOnPostgres,
                         ::testing::Values(Transport::Outbox, Transport::Smtp), transportName);

// A chat endpoint that accepts connections and never answers, so a summary job hangs in it.
class SilentEndpoint {
public:
    SilentEndpoint() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(fd_, 16);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~SilentEndpoint() { ::close(fd_); }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/v1"; }

private:
    int fd_ = -1;
    int port_ = 0;
};

TEST(SummariesOnPostgres, AKilledInstancesJobIsFinishedByTheOther) {
    const std::string url = sharedPostgresCluster().createDatabase();
    SilentEndpoint silent;
    const auto stuck = ServerProcess::onPostgres(
        url,
        atMidday({"--job-lease-seconds", "2", "--summarizer-url", silent.url(), "--summarizer-model", "m"}));
    const Api alice = signedUp(*stuck, "alice");
    alice.capture("Back up the database before every upgrade.");
    const std::string id = alice.requestSummary();
    const std::string state = "SELECT state FROM jobs WHERE target_id = '" + id + "'";
    ASSERT_TRUE(eventually([&] { return queryText(url, state) == "running"; }, 10s));
    stuck->killHard();

    const auto rescuer = ServerProcess::onPostgres(url, atMidday({"--scheduler-tick-seconds", "1"}));
    ASSERT_TRUE(eventually([&] { return queryText(url, state) == "done"; }, 20s));
    EXPECT_EQ(queryText(url, "SELECT attempts FROM jobs WHERE target_id = '" + id + "'"), "2");
    EXPECT_EQ(queryText(url, "SELECT processed FROM summaries WHERE id = '" + id + "'"), "t");
    EXPECT_NE(queryText(url, "SELECT text FROM summaries WHERE id = '" + id + "'"), "");
}

} // namespace
} // namespace lumiquill::server::testing
