// GET /api/v1/export against the real lumiquill-server binary, on SQLite and on PostgreSQL: the
// document holds every record exactly as its own route answers it, newest first, nothing of another
// user; and 20,000 highlights stream out while the server's resident memory stays near idle.

#include "postgres_cluster.h"
#include "server_process.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace lumiquill::server::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

enum class Store { Sqlite, Postgres };

std::string storeName(const ::testing::TestParamInfo<Store>& info) {
    return info.param == Store::Sqlite ? "Sqlite" : "Postgres";
}

std::unique_ptr<ServerProcess> startServer(Store store, std::vector<std::string> args) {
    if (store == Store::Postgres) {
        return ServerProcess::onPostgres(sharedPostgresCluster().createDatabase(), std::move(args));
    }
    return std::make_unique<ServerProcess>(std::move(args));
}

std::string uniqueEmail(const std::string& name) {
    static std::atomic<int> counter{0};
    return name + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "@example.com";
}

struct Api {
    const ServerProcess& server;
    std::string token;

    httplib::Result send(httplib::Client& client, const std::string& method, const std::string& path,
                         const std::string& body = {}) const {
        const httplib::Headers headers{{"Authorization", "Bearer " + token}};
        if (method == "GET") {
            return client.Get(path.c_str(), headers);
        }
        if (method == "PUT") {
            return client.Put(path.c_str(), headers, body, "application/json");
        }
        return client.Post(path.c_str(), headers, body, "application/json");
    }
    json get(const std::string& path) const {
        auto client = server.client();
        const auto result = send(*client, "GET", path);
        if (!result || result->status != 200) {
            ADD_FAILURE() << "GET " << path << ": " << (result ? result->body : "no answer");
            return nullptr;
        }
        return json::parse(result->body);
    }
    std::string post(const std::string& path, const json& body) const {
        auto client = server.client();
        const auto result = send(*client, "POST", path, body.dump());
        EXPECT_TRUE(result && result->status == 201) << path << ": " << (result ? result->body : "no answer");
        return result ? json::parse(result->body)["id"].get<std::string>() : std::string();
    }
    // The export as it came over the wire, keys in the server's order.
    httplib::Result exported() const {
        auto client = server.client();
        return send(*client, "GET", "/api/v1/export");
    }
};

Api signedUp(const ServerProcess& server, const std::string& name) {
    return {server, signUpUser(server, uniqueEmail(name)).sessionToken};
}

std::vector<std::string> keysOf(const nlohmann::ordered_json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) {
        keys.push_back(item.key());
    }
    return keys;
}

class ExportTest : public ::testing::TestWithParam<Store> {};

TEST_P(ExportTest, HoldsEveryRecordAsItsRouteAnswersItNewestFirstAndNothingOfOthers) {
    const auto server = startServer(GetParam(), {"--time-zone", "UTC"});
    const Api alice = signedUp(*server, "alice");
    const Api bob = signedUp(*server, "bob");

    const auto empty = alice.exported();
    ASSERT_TRUE(empty);
    ASSERT_EQ(empty->status, 200) << empty->body;
    EXPECT_EQ(empty->get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(empty->get_header_value("Transfer-Encoding"), "chunked");
    const auto nothing = nlohmann::ordered_json::parse(empty->body);
    EXPECT_EQ(keysOf(nothing), (std::vector<std::string>{"exportedAt", "highlights", "summaries",
                                                         "notificationSettings", "review"}));
    EXPECT_EQ(nothing["highlights"], json::array());
    EXPECT_EQ(nothing["summaries"], json::array());
    EXPECT_TRUE(nothing["notificationSettings"].is_null());
    EXPECT_TRUE(std::regex_match(nothing["exportedAt"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3})?Z)")))
        << nothing["exportedAt"];

    // Oldest first, so the export must reverse them; a null source, tags, a comment with quotes.
    std::vector<std::string> highlightIds;
    for (const json& capture : {json{{"content", "Refactor the billing module before adding features"},
                                     {"createdDate", "2024-03-04T09:00:00"},
                                     {"source", nullptr},
                                     {"comment", "say \"no\" to scope creep"},
                                     {"tags", {"work", "code"}}},
                                json{{"content", "Compound interest rewards patience in investing"},
                                     {"createdDate", "2024-03-05T12:00:00"},
                                     {"source", "A book"},
                                     {"comment", nullptr},
                                     {"tags", json::array()}}}) {
        highlightIds.push_back(alice.post("/api/v1/highlights", capture));
    }
    bob.post("/api/v1/highlights", {{"content", "Bob's own"}, {"createdDate", "2024-03-05T13:00:00"}});
    const json summaryRequest = {{"dateInterval", {{"startDate", "2024-03-01"}, {"endDate", "2024-03-06"}}},
                                 {"categories", nullptr},
                                 {"summarizationType", "AUTO"}};
    std::vector<std::string> summaryIds{alice.post("/api/v1/summaries", summaryRequest)};
    std::this_thread::sleep_for(5ms); // a later creation instant
    summaryIds.push_back(alice.post("/api/v1/summaries", summaryRequest));
    for (const std::string& id : summaryIds) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (alice.get("/api/v1/summaries/" + id)["processed"] != 1 &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(100ms);
        }
    }
    const json settings = {{"email", "elsewhere@example.com"},
                           {"frequency", "WEEKLY"},
                           {"startDate", "2024-05-01T19:00:00"},
                           {"enabled", true}};
    {
        auto client = server->client();
        ASSERT_EQ(alice.send(*client, "PUT", "/api/v1/notifications/settings", settings.dump())->status, 200);
    }

    const auto full = alice.exported();
    ASSERT_TRUE(full);
    ASSERT_EQ(full->status, 200);
    const json document = json::parse(full->body);
    ASSERT_EQ(document["highlights"].size(), 2u) << full->body;
    EXPECT_EQ(document["highlights"][0], alice.get("/api/v1/highlights/" + highlightIds[1]));
    EXPECT_EQ(document["highlights"][1], alice.get("/api/v1/highlights/" + highlightIds[0]));
    ASSERT_EQ(document["summaries"].size(), 2u) << full->body;
    EXPECT_EQ(document["summaries"][0], alice.get("/api/v1/summaries/" + summaryIds[1]));
    EXPECT_EQ(document["summaries"][1], alice.get("/api/v1/summaries/" + summaryIds[0]));
    EXPECT_FALSE(document["summaries"][0]["highlights"].empty()) << "the cited highlights";
    EXPECT_EQ(document["notificationSettings"], alice.get("/api/v1/notifications/settings"));
}

// Resident set size of a process in kB; "VmHWM" is its peak since the last reset.
long memoryKb(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stol(line.substr(field.size() + 1));
        }
    }
    return -1;
}

// Starts a new peak at the current resident size.
void resetPeakMemory(pid_t pid) {
    std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
}

TEST_P(ExportTest, TwentyThousandHighlightsStreamWhileMemoryStaysNearIdle) {
    constexpr int kHighlights = 20'000;
    const auto server = startServer(GetParam(), {"--time-zone", "UTC"});
    const SignedUpUser user = signUpUser(*server, uniqueEmail("bulk"));

    // A document of about 15 MB, far more than the pages the server may keep at once, brought in as
    // one CSV import. Three highlights share each instant, so equal instants straddle the store's
    // page boundaries.
    const std::string kFiller(500, 'x');
    std::string csv =
        "Highlight,Book Title,Book Author,Amazon Book ID,Note,Color,Tags,Location Type,Location,"
        "Highlighted at\r\n";
    for (int i = 0; i < kHighlights; ++i) {
        const int second = i / 3;
        char created[40];
        std::snprintf(created, sizeof created, "2024-01-%02d %02d:%02d:00+00:00", 1 + second / 1000,
                      second % 1000 / 60, second % 60);
        csv += "Passage " + std::to_string(i) + " on planning and focus. " + kFiller + ",,,,,,t" +
               std::to_string(i % 7) + ",,," + created + "\r\n";
    }
    const Api importer{*server, freshSessionToken(*server, user)};
    const auto imported = importer.send(*server->client(), "POST", "/api/v1/imports?format=csv", csv);
    ASSERT_TRUE(imported);
    ASSERT_EQ(imported->status, 200) << imported->body;
    ASSERT_EQ(json::parse(imported->body)["added"], kHighlights);

    const Api api{*server, freshSessionToken(*server, user)};
    // One export first, so the handler threads' allocators and the store's page caches are as an
    // export leaves them: what the measured one adds beyond that is what it holds.
    ASSERT_TRUE(api.exported());
    std::this_thread::sleep_for(500ms);
    const long idleKb = memoryKb(server->pid(), "VmRSS");
    resetPeakMemory(server->pid());
    const auto exported = api.exported();
    ASSERT_TRUE(exported);
    ASSERT_EQ(exported->status, 200);
    const long peakKb = memoryKb(server->pid(), "VmHWM");
    std::cout << "idle memory " << idleKb << " kB, peak " << peakKb << " kB" << std::endl;
    EXPECT_GT(exported->body.size(), 14'000'000u);
    // Pages are read and written on whichever handler thread is free, so each thread's allocator may
    // keep a page's worth; a document held whole would add its 15 MB at least.
    EXPECT_LT(peakKb - idleKb, 8 * 1024) << "idle " << idleKb << " kB, peak while exporting " << peakKb
                                         << " kB, document " << exported->body.size() << " bytes";

    // The same records as the day lists give, in one order: newest first, then by id.
    const json document = json::parse(exported->body);
    std::vector<json> listed;
    std::set<std::string> days;
    for (const json& highlight : document["highlights"]) {
        days.insert(highlight["createdDate"].get<std::string>().substr(0, 10));
    }
    for (const std::string& day : days) {
        for (json& highlight : api.get("/api/v1/highlights?date=" + day)) {
            listed.push_back(std::move(highlight));
        }
    }
    std::sort(listed.begin(), listed.end(), [](const json& a, const json& b) {
        return std::tie(a["createdDate"].get_ref<const std::string&>(),
                        a["id"].get_ref<const std::string&>()) >
               std::tie(b["createdDate"].get_ref<const std::string&>(),
                        b["id"].get_ref<const std::string&>());
    });
    ASSERT_EQ(listed.size(), static_cast<std::size_t>(kHighlights));
    EXPECT_TRUE(document["highlights"] == json(listed)) << "export and day lists differ";
}

INSTANTIATE_TEST_SUITE_P(Stores, ExportTest, ::testing::Values(Store::Sqlite, Store::Postgres), storeName);

} // namespace
} // namespace lumiquill::server::testing
