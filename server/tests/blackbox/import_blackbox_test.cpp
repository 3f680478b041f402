// POST /api/v1/imports against the real lumiquill-server binary, on SQLite and on PostgreSQL: a
// clippings file imported twice and through the CSV export and back adds its passages once; a dry run
// stores nothing; the route takes bodies up to its own limit, and only from a signed-in user, while the
// other routes keep theirs.

#include "postgres_cluster.h"
#include "raw_connection.h"
#include "server_process.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace lumiquill::server::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Runs the import tests against a live server process, the ImportTest cases once per store.
// startServer launches a server with small body limits, signedUp registers a fresh account on it
// and returns an Api that sends the account's token with each request, and clipping builds the
// file entries to upload. Results are checked through the server's replies and the user's
// highlight total. The body limit test also speaks raw HTTP, because it has to see what the server
// answers between headers and body.
enum class Store { Sqlite, Postgres };

// Becomes the suffix of the generated test names, which GoogleTest restricts to letters, digits
// and underscores.
std::string storeName(const ::testing::TestParamInfo<Store>& info) {
    return info.param == Store::Sqlite ? "Sqlite" : "Postgres";
}

// An import takes at most 64 KiB here, every other request 4 KiB.
std::unique_ptr<ServerProcess> startServer(Store store) {
    // The file sizes below depend on these limits: 20,000 bytes lies between them, 5,000 exceeds
    // the smaller and 65,537 the larger.
    std::vector<std::string> args = {"--time-zone",        "UTC",  "--max-body-bytes", "4096",
                                     "--max-import-bytes", "65536"};
    if (store == Store::Postgres) {
        return ServerProcess::onPostgres(sharedPostgresCluster().createDatabase(), std::move(args));
    }
    return std::make_unique<ServerProcess>(std::move(args));
}

struct Api {
    // Held by reference, so the server has to outlive the Api; the tests declare it first.
    const ServerProcess& server;
    std::string token;

    httplib::Result post(const std::string& path, const std::string& body,
                         const char* type = "text/plain") const {
        return server.client()->Post(path.c_str(), {{"Authorization", "Bearer " + token}}, body, type);
    }
    httplib::Result get(const std::string& path) const {
        return server.client()->Get(path.c_str(), {{"Authorization", "Bearer " + token}});
    }
    // Returns a value, so it cannot use ASSERT macros: a failed request is recorded and yields
    // null, which equals no expected count.
    json imported(const std::string& query, const std::string& file) const {
        const auto result = post("/api/v1/imports" + query, file);
        if (!result || result->status != 200) {
            ADD_FAILURE() << query << ": " << (result ? result->body : "no answer");
            return nullptr;
        }
        return json::parse(result->body);
    }
    int total() const {
        return json::parse(get("/api/v1/highlights/totals/per-category-group")->body)["total"];
    }
};

Api signedUp(const ServerProcess& server) {
    static std::atomic<int> counter{0};
    // The process id separates test processes running at once, the counter the accounts within
    // one.
    const std::string email =
        "importer" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "@example.com";
    return {server, signUpUser(server, email).sessionToken};
}

std::string clipping(int location, const std::string& text) {
    // The literal is split after the byte-order mark because the D of "Deep" is a hex digit and
    // would be read into the last escape. Every entry carries its own mark, so a file of several
    // has marks in the middle too.
    return "\xEF\xBB\xBF"
           "Deep Work (Cal Newport)\r\n- Your Highlight on Location " +
           std::to_string(location) + "-" + std::to_string(location + 2) +
           " | Added on Tuesday, 13 May 2020 03:05:21\r\n\r\n" + text + "\r\n==========\r\n";
}

class ImportTest : public ::testing::TestWithParam<Store> {};

TEST_P(ImportTest, AFileAddsItsPassagesOnceWhicheverWayTheyComeBack) {
    const auto server = startServer(GetParam());
    const Api alice = signedUp(*server);
    // The second passage extends the first at the same location, 10-12, so the two count as one
    // added and one duplicate. With the passage at 50 that makes two added, and the note at 12
    // falls within the first range.
    const std::string file =
        clipping(10, "Clarity about what matters.") + clipping(10, "Clarity about what matters most.") +
        clipping(50, "Deep work is rare.") +
        "Deep Work (Cal Newport)\r\n- Your Note on Location 12 | Added on Tuesday, 13 May 2020 "
        "03:06:00\r\n\r\nA note.\r\n==========\r\n";

    const json dry = alice.imported("?dryRun=true&tz=Asia/Tokyo", file);
    EXPECT_EQ(alice.total(), 0);
    const json first = alice.imported("?tz=Asia/Tokyo", file);
    EXPECT_EQ(first, dry);
    EXPECT_EQ(first["added"], 2);
    EXPECT_EQ(first["duplicates"], 1);
    EXPECT_EQ(first["notesAttached"], 1);
    // Tokyo is nine hours ahead of UTC, so 03:05:21 on 13 May is 18:05:21 on 12 May.
    const json day = json::parse(alice.get("/api/v1/highlights?date=2020-05-12")->body);
    ASSERT_EQ(day.size(), 2u) << "03:05 in Tokyo is the day before in UTC";

    // No tz is sent this time, and the passages are still recognised.
    EXPECT_EQ(alice.imported("", file)["added"], 0);
    const auto csv = alice.get("/api/v1/export?format=csv");
    ASSERT_TRUE(csv);
    ASSERT_EQ(csv->status, 200);
    EXPECT_EQ(csv->get_header_value("Content-Type"), "text/csv; charset=utf-8");
    const json back = alice.imported("?format=csv", csv->body);
    EXPECT_EQ(back["added"], 0) << csv->body;
    // The export holds the two stored passages, not the file's three, hence two duplicates here.
    EXPECT_EQ(back["duplicates"], 2);
    EXPECT_EQ(alice.total(), 2);

    const Api bob = signedUp(*server);
    EXPECT_EQ(bob.total(), 0) << "an import is its user's only";
    // Alice's identical passages do not count as duplicates for another user.
    EXPECT_EQ(bob.imported("", file)["added"], 2);
}

TEST_P(ImportTest, TheImportRouteHasItsOwnBodyLimitAndTheOthersKeepTheirs) {
    const auto server = startServer(GetParam());
    const Api alice = signedUp(*server);
    std::string large;
    // Steps of 10 keep the three-location ranges apart (0-2, 10-12), so no passage overlaps
    // another. An entry takes roughly 140 bytes, which puts well over 100 into the file.
    for (int location = 0; large.size() < 20'000; location += 10) {
        large += clipping(location, "Passage at " + std::to_string(location) + ".");
    }
    const json taken = alice.imported("", large);
    EXPECT_GT(taken["added"].get<int>(), 100) << "five times the other routes' limit";

    std::string tooLarge;
    // Starting far above the first file's locations means that a passage stored from this file
    // would be new and would raise the total.
    for (int location = 100'000; tooLarge.size() <= 65'536; location += 10) {
        tooLarge += clipping(location, "Passage at " + std::to_string(location) + ".");
    }
    const auto refused = alice.post("/api/v1/imports", tooLarge);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 413);
    EXPECT_NE(refused->body.find("64 KiB"), std::string::npos) << refused->body;
    EXPECT_EQ(alice.total(), taken["added"].get<int>()) << "nothing of the refused file";

    const auto capture =
        alice.post("/api/v1/highlights",
                   R"({"content":")" + std::string(5000, 'a') + R"(","createdDate":"2024-03-05T12:00:00"})",
                   "application/json");
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->status, 413);
    EXPECT_NE(capture->body.find("4 KiB"), std::string::npos) << capture->body;

    const auto zone = alice.post("/api/v1/imports?tz=Nowhere/Atlantis", clipping(1, "x"));
    ASSERT_TRUE(zone);
    EXPECT_EQ(zone->status, 400);
    EXPECT_NE(zone->body.find("Nowhere/Atlantis"), std::string::npos) << zone->body;
}

// The headers of an import larger than the other routes take, with Expect: 100-continue.
std::string importHeaders(const std::string& token, std::size_t bodyBytes) {
    // Announces the body's size without sending it, leaving the server to answer from the headers
    // alone.
    return "POST /api/v1/imports HTTP/1.1\r\nHost: t\r\nAuthorization: Bearer " + token +
           "\r\nContent-Type: text/plain\r\nExpect: 100-continue\r\nContent-Length: " +
           std::to_string(bodyBytes) + "\r\n\r\n";
}

TEST(ImportBodyLimit, TheLargerBodyIsTakenOnlyWithAValidSession) {
    const auto server = startServer(Store::Sqlite);
    const Api alice = signedUp(*server);
    std::string file;
    for (int location = 0; file.size() < 20'000; location += 10) {
        file += clipping(location, "Passage at " + std::to_string(location) + ".");
    }

    RawConnection stranger(server->port());
    stranger.send(importHeaders("not-a-session", file.size()));
    const std::string refused = stranger.receive(5s);
    EXPECT_EQ(refused.substr(0, refused.find("\r\n")), "HTTP/1.1 401 Unauthorized")
        << "answered before a byte of the body is sent";
    EXPECT_TRUE(stranger.closedByPeer(5s));

    // The first time the token is checked in full, the second time the server knows it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        RawConnection connection(server->port());
        connection.send(importHeaders(alice.token, file.size()));
        // The whole reply must be the interim response; the body follows only after it.
        EXPECT_EQ(connection.receive(5s), "HTTP/1.1 100 Continue\r\n\r\n") << attempt;
        connection.send(file);
        const std::string answer = connection.receive(10s);
        EXPECT_EQ(answer.substr(0, answer.find("\r\n")), "HTTP/1.1 200 OK") << answer;
    }
    // The second upload repeats the first, so these passages come from the first attempt.
    EXPECT_GT(alice.total(), 100);
}

INSTANTIATE_TEST_SUITE_P(Stores, ImportTest, ::testing::Values(Store::Sqlite, Store::Postgres), storeName);

} // namespace
} // namespace lumiquill::server::testing
