// The real lumiquill-server binary over HTTP: users signed up through the identity stand-in, every
// REST endpoint with its statuses and JSON shapes, isolation between users, hostile input, the daily
// limit and durability across a hard kill. Every test runs once on each store: SQLite in the data
// folder, and a database of its own in a throwaway PostgreSQL cluster.

#include "postgres_cluster.h"
#include "server_process.h"
#include "test_moment.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <tuple>

namespace lumiquill::server::testing {
namespace {

using nlohmann::json;

std::string uniqueEmail(const std::string& name) {
    static std::atomic<int> counter{0};
    return name + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "@example.com";
}

// One HTTP exchange with a bearer token; the result never null (a failed connection fails the test).
struct Api {
    // Held by reference, so the server must outlive the Api.
    const ServerProcess& server;
    // An empty token sends no Authorization header at all, "-" sends the header with an empty
    // value, and other text goes out after "Bearer ".
    std::string token;

    // A connection that fails comes back as a Result that tests false: expectJsonError asserts on
    // that, and the burst test takes it as the sign to stop. The body is sent with POST, PUT and
    // PATCH and ignored for the other methods.
    httplib::Result send(const std::string& method, const std::string& path,
                         const std::string& body = {}) const {
        auto client = server.client();
        httplib::Headers headers;
        if (!token.empty()) {
            headers.emplace("Authorization", token == "-" ? "" : "Bearer " + token);
        }
        const char* type = "application/json; charset=utf-8";
        if (method == "GET") {
            return client->Get(path.c_str(), headers);
        }
        if (method == "POST") {
            return client->Post(path.c_str(), headers, body, type);
        }
        if (method == "PUT") {
            return client->Put(path.c_str(), headers, body, type);
        }
        if (method == "PATCH") {
            return client->Patch(path.c_str(), headers, body, type);
        }
        // Whatever is not one of the four methods above is sent as DELETE, so a misspelt method
        // would delete.
        return client->Delete(path.c_str(), headers);
    }
};

// Checks the error shape shared by the refusals: exactly this content type, with no charset after
// it, and an error object with three fields. A failed ASSERT returns from this helper only; the
// calling test runs on.
void expectJsonError(const httplib::Result& result, int status) {
    ASSERT_TRUE(result) << "no answer";
    EXPECT_EQ(result->status, status) << result->body;
    EXPECT_EQ(result->get_header_value("Content-Type"), "application/json");
    // With exceptions turned off, a body that is not JSON parses to a discarded value, which the
    // is_object check then reports along with the body.
    const json body = json::parse(result->body, nullptr, false);
    ASSERT_TRUE(body.is_object()) << result->body;
    ASSERT_TRUE(body.contains("error")) << result->body;
    for (const char* key : {"message", "type", "code"}) {
        EXPECT_TRUE(body["error"].contains(key)) << key << " in " << result->body;
    }
}

// Needs a result that holds an answer. A body that is not JSON throws, which fails the test.
json jsonOf(const httplib::Result& result) {
    return json::parse(result->body);
}

// The date carries no zone, so how it reads back depends on the server's --time-zone. Posting this
// same text twice as one user yields one highlight.
const std::string kCapture =
    R"({"content":"Ship small changes often","createdDate":"2024-03-05T12:00:00","source":null,"comment":"Good advice","tags":["work"]})";

enum class Store { Sqlite, Postgres };

std::string storeName(Store store) {
    return store == Store::Sqlite ? "Sqlite" : "Postgres";
}

// GoogleTest finds this by its name and signature and uses it to show the parameter in its
// messages, in place of raw bytes or a number.
void PrintTo(Store store, std::ostream* out) {
    *out << storeName(store);
}

const auto kStores = ::testing::Values(Store::Sqlite, Store::Postgres);
// Names the instances by store, as in
// Stores/BlackBoxTest.HighlightLifecycleWithExactShapes/Sqlite.
const auto kStoreName = [](const auto& info) { return storeName(info.param); };

// On PostgreSQL every call creates a database, so two servers started here do not share one. A
// test that wants two servers on the same data has to call onPostgres itself with one URL.
std::unique_ptr<ServerProcess> startServer(Store store, std::vector<std::string> args = {}) {
    if (store == Store::Postgres) {
        return ServerProcess::onPostgres(sharedPostgresCluster().createDatabase(), std::move(args));
    }
    return std::make_unique<ServerProcess>(std::move(args));
}

// One server per store for all the tests of a suite, started when the first of them needs it.
class SharedServerTest : public ::testing::Test {
protected:
    static void TearDownTestSuite() {
        // The next suite starts afresh, and every server is gone before the cluster stops.
        servers().clear();
    }
    // Looking up the store inserts an empty slot the first time, and an empty slot starts a
    // server. If that start throws, the slot stays empty and the next test tries again.
    void useServerOn(Store store) {
        auto& server = servers()[store];
        if (!server) {
            // Other tests depend on these arguments: UTC turns the zoneless 12:00:00 into
            // 12:00:00Z in the answers, and the 65536 byte limit is what the 70,000 letters of
            // OversizedBody go over.
            server = startServer(store, {"--time-zone", "UTC", "--max-body-bytes", "65536"});
        }
        server_ = server.get();
    }
    // Each call signs up a new user, which is how tests on a shared server can expect exact
    // totals: a fresh user starts from zero, whatever earlier tests stored.
    Api signedUp(const std::string& name) {
        return {*server_, signUpUser(*server_, uniqueEmail(name)).sessionToken};
    }
    // A missing total would read as null, and turning null into an int throws, so the test fails
    // and does not take it for zero.
    int totalFor(const Api& api) {
        return jsonOf(api.send("GET", "/api/v1/highlights/totals/per-category-group"))["total"];
    }

    // Borrowed from servers(), which owns it. GoogleTest builds a new fixture object for each
    // test, so SetUp has to set this every time.
    ServerProcess* server_ = nullptr;

private:
    // One map for both suites built on this fixture. It lives in a function so that it exists by
    // the time of its first use, and it is emptied at the end of each suite.
    static std::map<Store, std::unique_ptr<ServerProcess>>& servers() {
        static std::map<Store, std::unique_ptr<ServerProcess>> running;
        return running;
    }
};

class BlackBoxTest : public SharedServerTest, public ::testing::WithParamInterface<Store> {
protected:
    void SetUp() override { useServerOn(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Stores, BlackBoxTest, kStores, kStoreName);

TEST_P(BlackBoxTest, FrameAnswersJsonForHealthUnknownRoutesAndMethods) {
    Api anonymous{*server_, {}};
    auto health = anonymous.send("GET", "/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    expectJsonError(anonymous.send("GET", "/no/such/route"), 404);
    // The path exists for other methods, so the answer is 405 and not the 404 of an unknown path.
    expectJsonError(anonymous.send("PATCH", "/api/v1/highlights"), 405);
}

TEST_P(BlackBoxTest, EveryApiRouteDeniesMissingOrInvalidTokens) {
    const std::vector<std::pair<std::string, std::string>> routes = {
        {"GET", "/api/v1/highlights?date=2024-03-05"},
        {"POST", "/api/v1/highlights"},
        {"GET", "/api/v1/highlights/123"},
        {"DELETE", "/api/v1/highlights/123"},
        {"PATCH", "/api/v1/highlights/123"},
        {"GET", "/api/v1/highlights/search?q=x"},
        {"GET", "/api/v1/highlights/changes"},
        {"GET", "/api/v1/highlights/totals/per-category-group"},
        {"GET", "/api/v1/usage-limits/daily"},
        {"GET", "/api/v1/notifications/settings"},
        {"PUT", "/api/v1/notifications/settings"},
        {"POST", "/api/v1/support/user-feedback"},
        {"POST", "/api/v1/support/feature-request"},
        {"POST", "/api/v1/support/bug-report"},
        {"DELETE", "/api/v1/account"},
        {"GET", "/api/v1/export"},
        {"POST", "/api/v1/imports"},
    };
    // The four tokens stand for no header, an empty header, a single word, and text with the three
    // dotted parts of a real token. With 17 routes this makes 68 requests.
    for (const std::string token : {"", "-", "invalid", "a.b.c"}) {
        for (const auto& [method, path] : routes) {
            // The checks fail inside expectJsonError, where the line number is the same for all
            // the requests; the trace tells which one it was.
            SCOPED_TRACE(method + " " + path + " token '" + token + "'");
            // The token must be judged before anything else. Highlight 123 does not exist and a
            // capture is no valid body for most of these routes, yet the answer has to be 401, not
            // 404 or 400.
            expectJsonError(Api{*server_, token}.send(method, path, kCapture), 401);
        }
    }
}

TEST_P(BlackBoxTest, HighlightLifecycleWithExactShapes) {
    const Api api = signedUp("life");
    auto created = api.send("POST", "/api/v1/highlights", kCapture);
    ASSERT_TRUE(created);
    ASSERT_EQ(created->status, 201) << created->body;
    const std::string id = jsonOf(created)["id"];
    // A client that repeats a capture after a lost answer must get the first highlight's id again.
    // The total and the daily count of 1 further down show that the repeat was neither stored nor
    // counted.
    auto retried = api.send("POST", "/api/v1/highlights", kCapture);
    EXPECT_EQ(retried->status, 201);
    EXPECT_EQ(jsonOf(retried)["id"], id);

    auto fetched = api.send("GET", "/api/v1/highlights/" + id);
    ASSERT_EQ(fetched->status, 200);
    const json one = jsonOf(fetched);
    std::vector<std::string> keys; // in the order the server wrote them
    // nlohmann::json sorts its keys, which would hide the order, so the raw body is parsed a
    // second time into the type that keeps it.
    const auto inServerOrder = nlohmann::ordered_json::parse(fetched->body);
    for (const auto& item : inServerOrder.items()) {
        keys.push_back(item.key());
    }
    // The whole list is compared, so a field that is added, dropped or moved fails here.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "content", "createdDate", "source", "comment",
                                              "categories", "processed", "tags", "favourite"}));
    EXPECT_EQ(one["createdDate"], "2024-03-05T12:00:00Z");
    EXPECT_TRUE(one["source"].is_null());
    EXPECT_EQ(one["comment"], "Good advice");
    EXPECT_TRUE(one["categories"].is_array());
    // A number, not a boolean: JSON true would not compare equal to 1.
    EXPECT_EQ(one["processed"], 1);
    EXPECT_EQ(one["tags"], json::array({"work"}));

    const json day = jsonOf(api.send("GET", "/api/v1/highlights?date=2024-03-05"));
    ASSERT_EQ(day.size(), 1u);
    // The day list must give a highlight in the same shape as the single read.
    EXPECT_EQ(day[0], one);
    const json totals = jsonOf(api.send("GET", "/api/v1/highlights/totals/per-category-group"));
    // For these groups just the type is checked; the exact figure is checked on the total.
    for (const char* key : {"productivity", "technology", "learning", "business"}) {
        EXPECT_TRUE(totals[key].is_number_integer()) << key;
    }
    EXPECT_EQ(totals["total"], 1);
    const json usage = jsonOf(api.send("GET", "/api/v1/usage-limits/daily"));
    EXPECT_EQ(usage["highlightsCount"], 1);
    for (const char* key : {"highlightsMax", "summariesCount", "summariesMax"}) {
        EXPECT_TRUE(usage[key].is_number_integer()) << key;
    }

    EXPECT_EQ(api.send("DELETE", "/api/v1/highlights/" + id)->status, 204);
    expectJsonError(api.send("GET", "/api/v1/highlights/" + id), 404);
    // Deleting a second time answers 404, so a client that retries a deletion has to expect that.
    expectJsonError(api.send("DELETE", "/api/v1/highlights/" + id), 404);
}

// Search and edit over HTTP: an encoded query in any script finds the user's own highlight only, an
// edit shows in the next search, and no text makes the server fail.
TEST_P(BlackBoxTest, SearchFindsEditsAndNeverFails) {
    const Api alice = signedUp("searcher");
    const Api bob = signedUp("other");
    auto created =
        alice.send("POST", "/api/v1/highlights",
                   R"({"content":"Le café de l'École, 機械学習の基礎","createdDate":"2024-03-05T12:00:00"})");
    ASSERT_EQ(created->status, 201) << created->body;
    const std::string id = jsonOf(created)["id"];
    // Bob's text holds the word that Alice searches for after her edit, so a search that reached
    // across users would show up there.
    bob.send("POST", "/api/v1/highlights",
             R"({"content":"Le café de Bob","createdDate":"2024-03-05T12:00:00"})");

    // Decoded, the query is the phrase "cafe de" in quotes, then ECOLE, then 学習. It has to match
    // in spite of the missing accents, the other case and a script that puts no spaces between
    // words.
    const json found =
        jsonOf(alice.send("GET", "/api/v1/highlights/search?q=%22cafe%20de%22%20ECOLE%20%E5%AD%A6%E7%BF%92"));
    ASSERT_EQ(found["highlights"].size(), 1u) << found;
    EXPECT_EQ(found["highlights"][0]["id"], id);
    // Each mark is a start and a length, counted in characters from 0: café at 3 for 4, de at 8
    // for 2, École at 13 for 5 and 学習 at 22 for 2. In UTF-8 bytes de would start at 9, since é
    // takes two. The quoted phrase is marked word by word.
    EXPECT_EQ(found["highlights"][0]["snippet"]["marks"], (json{{3, 4}, {8, 2}, {13, 5}, {22, 2}}));
    EXPECT_TRUE(found["nextCursor"].is_null());

    auto edited =
        alice.send("PATCH", "/api/v1/highlights/" + id, R"({"content":"Evolution is slow","tags":["x"]})");
    ASSERT_EQ(edited->status, 200) << edited->body;
    EXPECT_EQ(jsonOf(edited)["tags"], json::array({"x"}));
    // The beginning of a word is enough to find it: evolu matches Evolution.
    EXPECT_EQ(jsonOf(alice.send("GET", "/api/v1/highlights/search?q=evolu"))["highlights"].size(), 1u);
    // Nothing is found although Bob's highlight still holds café. The old text has to leave the
    // index with the edit, and Bob's must stay out of Alice's results.
    EXPECT_EQ(jsonOf(alice.send("GET", "/api/v1/highlights/search?q=cafe"))["highlights"].size(), 0u);
    expectJsonError(bob.send("PATCH", "/api/v1/highlights/" + id, R"({"comment":"mine now"})"), 404);
    EXPECT_EQ(jsonOf(bob.send("GET", "/api/v1/highlights/search?q=evolu"))["highlights"].size(), 0u);

    // Text that a query parser may trip over: a lone quote, operators without operands, bytes that
    // are not UTF-8, an impossible date, a direction mark. Whatever they find, the answer must be
    // 200.
    for (const std::string& query : std::vector<std::string>{
             "%22", "-", "OR%20OR", "%FF%FE%00", "%27%3B%20DROP%20TABLE%20highlights%3B--",
             "NEAR(a%20b)%20%5E%2A", "tag%3A%22", "after%3A9999-99-99", "%E2%80%AE%F0%9F%98%80",
             std::string(170, 'x') + "%E5%AD%A6"}) {
        auto answer = alice.send("GET", "/api/v1/highlights/search?q=" + query);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200) << query << ": " << answer->body;
    }
    // This one is refused for its length: 513 bytes, while the last query above, with 170 letters
    // and one three-byte character, passes at 173.
    expectJsonError(alice.send("GET", "/api/v1/highlights/search?q=" + std::string(513, 'a')), 400);
}

TEST_P(BlackBoxTest, NotificationsSupportAndAccountDeletion) {
    const Api api = signedUp("settings");
    // A new user has no settings, and reading them answers 404 rather than defaults.
    expectJsonError(api.send("GET", "/api/v1/notifications/settings"), 404);
    const std::string settings =
        R"({"email":"me@example.com","frequency":"MONTHLY","startDate":"2024-05-01T19:00:00","enabled":false})";
    EXPECT_EQ(api.send("PUT", "/api/v1/notifications/settings", settings)->status, 200);
    // Four fields were sent and seven come back: the date gains its Z, and emailConfirmed,
    // reviewSize and reviewEmail appear with the values a user starts with. The comparison takes
    // in the whole object, so a new field has to be added here too.
    EXPECT_EQ(jsonOf(api.send("GET", "/api/v1/notifications/settings")),
              (json{{"email", "me@example.com"},
                    {"frequency", "MONTHLY"},
                    {"startDate", "2024-05-01T19:00:00Z"},
                    {"enabled", false},
                    {"emailConfirmed", false},
                    {"reviewSize", 5},
                    {"reviewEmail", false}}));
    expectJsonError(
        api.send("PUT", "/api/v1/notifications/settings", R"({"email":"x@y","frequency":"DAILY"})"), 400);

    EXPECT_EQ(api.send("POST", "/api/v1/support/user-feedback", R"({"title":"t","description":"d"})")->status,
              201);
    // An explicit null is accepted for details.
    EXPECT_EQ(
        api.send("POST", "/api/v1/support/feature-request", R"({"feature":"Web App Version","details":null})")
            ->status,
        201);
    EXPECT_EQ(
        api.send(
               "POST", "/api/v1/support/bug-report",
               R"({"title":"t","description":"d","stepsToReproduce":"s","expectedBehaviour":"e","actualBehaviour":"a"})")
            ->status,
        201);
    expectJsonError(api.send("POST", "/api/v1/support/bug-report", R"({"title":"t"})"), 400);

    api.send("POST", "/api/v1/highlights", kCapture);
    const auto deleted = api.send("DELETE", "/api/v1/account");
    ASSERT_EQ(deleted->status, 200);
    EXPECT_EQ(jsonOf(deleted), (json{{"identityAccountDeleted", true}})) << "the stand-in removed the user";
    // What the deletion removed is read in the store's own tests; here the account's token is spent.
    expectJsonError(api.send("GET", "/api/v1/highlights/totals/per-category-group"), 401);
    expectJsonError(api.send("GET", "/api/v1/notifications/settings"), 401);
}

TEST_P(BlackBoxTest, UsersCannotReadCountOrDeleteEachOthersHighlights) {
    const Api alice = signedUp("alice");
    const Api bob = signedUp("bob");
    const std::string id = jsonOf(alice.send("POST", "/api/v1/highlights", kCapture))["id"];
    // Another user's highlight answers 404, the same as one that does not exist, so the answer
    // does not give away that the id is in use.
    expectJsonError(bob.send("GET", "/api/v1/highlights/" + id), 404);
    expectJsonError(bob.send("DELETE", "/api/v1/highlights/" + id), 404);
    EXPECT_EQ(jsonOf(bob.send("GET", "/api/v1/highlights?date=2024-03-05")), json::array());
    EXPECT_EQ(totalFor(bob), 0);
    EXPECT_EQ(jsonOf(bob.send("GET", "/api/v1/usage-limits/daily"))["highlightsCount"], 0);
    // Bob's account goes first and Alice's highlight is read afterwards, to show that the deletion
    // keeps to its own user's rows.
    EXPECT_EQ(bob.send("DELETE", "/api/v1/account")->status, 200);
    EXPECT_EQ(alice.send("GET", "/api/v1/highlights/" + id)->status, 200);
}

// The change feed over HTTP: a capture, an edit, an import, a deletion and a favourite come in the order
// they were made, each highlight once as it is now, pages follow the cursor, and neither another user's
// writes nor the cursor cross over to another user.
TEST_P(BlackBoxTest, ChangeFeedFollowsEveryWriteOfItsUserOnly) {
    const Api alice = signedUp("feed");
    const Api bob = signedUp("feed-other");
    const auto changes = [](const Api& api, const std::string& query) {
        const auto answer = api.send("GET", "/api/v1/highlights/changes" + query);
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void and this lambda
        // returns the page.
        EXPECT_EQ(answer->status, 200) << answer->body;
        return jsonOf(answer);
    };
    const json empty = changes(alice, "");
    // The cursor is compared with itself, as its text is up to the server. What this checks is
    // that the page has these three fields and no others.
    EXPECT_EQ(empty, (json{{"changes", json::array()}, {"cursor", empty["cursor"]}, {"more", false}}));
    // Even an empty feed hands out a cursor, and a client can pass it as since to get what was
    // written later.
    const std::string start = empty["cursor"];

    const std::string kept = jsonOf(alice.send("POST", "/api/v1/highlights", kCapture))["id"];
    const std::string gone =
        jsonOf(alice.send("POST", "/api/v1/highlights",
                          R"({"content":"Soon gone","createdDate":"2024-03-05T12:00:00"})"))["id"];
    const std::string others = jsonOf(bob.send("POST", "/api/v1/highlights", kCapture))["id"];
    ASSERT_EQ(alice.send("PATCH", "/api/v1/highlights/" + kept, R"({"comment":"Edited"})")->status, 200);
    const auto imported =
        alice.send("POST", "/api/v1/imports",
                   "Deep Work (Cal Newport)\r\n- Your Highlight on Location 100-104 | Added on "
                   "Monday, July 31, 2017 10:11:20 PM\r\n\r\nClarity about what "
                   "matters.\r\n==========\r\n");
    ASSERT_EQ(imported->status, 200) << imported->body;
    ASSERT_EQ(alice.send("DELETE", "/api/v1/highlights/" + gone)->status, 204);
    ASSERT_EQ(alice.send("POST", "/api/v1/review/" + kept, R"({"action":"favourite"})")->status, 200);

    // Each highlight stands where its latest change puts it. The writes after start are: kept
    // created, gone created, kept edited, import, gone deleted, kept made a favourite. That leaves
    // the import, gone, kept, so a limit of 2 gives the first two here and kept on the next page.
    const json first = changes(alice, "?limit=2&since=" + start);
    ASSERT_EQ(first["changes"].size(), 2u) << first;
    EXPECT_EQ(first["more"], true);
    EXPECT_EQ(first["changes"][0]["deleted"], false);
    EXPECT_EQ(first["changes"][0]["highlight"]["content"], "Clarity about what matters.");
    // A deletion carries the id and the flag, with no highlight object, since there is nothing
    // left to show.
    EXPECT_EQ(first["changes"][1], (json{{"id", gone}, {"deleted", true}}));
    const json second = changes(alice, "?limit=2&since=" + first["cursor"].get<std::string>());
    ASSERT_EQ(second["changes"].size(), 1u) << second;
    EXPECT_EQ(second["more"], false);
    // The entry must equal a fresh read of the highlight. It therefore shows the edit and the
    // favourite together, though they were separate writes.
    EXPECT_EQ(second["changes"][0],
              (json{{"id", kept},
                    {"deleted", false},
                    {"highlight", jsonOf(alice.send("GET", "/api/v1/highlights/" + kept))}}));
    EXPECT_EQ(second["changes"][0]["highlight"]["comment"], "Edited");
    EXPECT_EQ(second["changes"][0]["highlight"]["favourite"], true);

    const json bobs = changes(bob, "");
    ASSERT_EQ(bobs["changes"].size(), 1u) << bobs;
    EXPECT_EQ(bobs["changes"][0]["id"], others);
    // A cursor belongs to the user it was given to. From Bob, Alice's is refused with 400 and not
    // read as a position in his own feed.
    expectJsonError(bob.send("GET", "/api/v1/highlights/changes?since=" + start), 400);
    expectJsonError(alice.send("GET", "/api/v1/highlights/changes?limit=0"), 400);
}

struct HostileBody {
    // Becomes part of the test's name, for which GoogleTest takes just letters, digits and
    // underscores.
    const char* name;
    std::string body;
    int status;
};

void PrintTo(const HostileBody& c, std::ostream* out) {
    *out << c.name;
}

class BadInputTest : public SharedServerTest,
                     public ::testing::WithParamInterface<std::tuple<Store, HostileBody>> {
protected:
    // The tuple's two types differ, so each part can be picked by its type.
    void SetUp() override { useServerOn(std::get<Store>(GetParam())); }
    const HostileBody& hostile() const { return std::get<HostileBody>(GetParam()); }
};

TEST_P(BadInputTest, IsRefusedAndChangesNothing) {
    const Api api = signedUp("bad");
    // One good capture first, so that the total of 1 afterwards shows both that the bad body added
    // nothing and that it removed nothing.
    api.send("POST", "/api/v1/highlights", kCapture);
    expectJsonError(api.send("POST", "/api/v1/highlights", hostile().body), hostile().status);
    EXPECT_EQ(totalFor(api), 1);
    EXPECT_EQ((Api{*server_, {}}.send("GET", "/health")->status), 200);
}

// A bare member without braces, to be set into the bodies below. It keeps them valid apart from
// the one thing each is meant to get wrong.
const std::string kDate = R"("createdDate":"2024-03-05T12:00:00")";

// Two stores times five bodies make ten tests, with names such as Sqlite_OversizedBody. The bytes
// FF and FE cannot occur in UTF-8. The oversized body is well-formed JSON, so its 413 comes from
// the size alone.
INSTANTIATE_TEST_SUITE_P(
    Stores, BadInputTest,
    ::testing::Combine(
        kStores,
        ::testing::Values(HostileBody{"InvalidJson", R"({"content":"x",)", 400},
                          HostileBody{"WrongTypes", R"({"content":["x"],"createdDate":5})", 400},
                          HostileBody{"MissingContent", "{" + kDate + "}", 400},
                          HostileBody{"InvalidUtf8", "{\"content\":\"\xFF\xFE\"," + kDate + "}", 400},
                          HostileBody{"OversizedBody",
                                      R"({"content":")" + std::string(70'000, 'a') + "\"," + kDate + "}",
                                      413})),
    [](const auto& testCase) {
        return storeName(std::get<Store>(testCase.param)) + "_" + std::get<HostileBody>(testCase.param).name;
    });

TEST_P(BlackBoxTest, SqlMetacharactersAreStoredAndReturnedUnchanged) {
    const Api api = signedUp("sql");
    // Quotes, a statement end, both comment openers, the LIKE wildcards and a backslash. The word
    // added after it differs per field, so values that ended up in the wrong column would show as
    // well.
    const std::string nasty = "'; DROP TABLE highlights; -- \" OR 1=1 /* % _ \\ ";
    json capture = {{"content", nasty + "content"},
                    {"createdDate", "2024-03-05T12:00:00"},
                    {"source", nasty + "source"},
                    {"comment", nasty + "comment"},
                    {"tags", {nasty + "tag"}}};
    const auto created = api.send("POST", "/api/v1/highlights", capture.dump());
    ASSERT_EQ(created->status, 201) << created->body;
    const json stored =
        jsonOf(api.send("GET", "/api/v1/highlights/" + jsonOf(created)["id"].get<std::string>()));
    EXPECT_EQ(stored["content"], capture["content"]);
    EXPECT_EQ(stored["source"], capture["source"]);
    EXPECT_EQ(stored["comment"], capture["comment"]);
    EXPECT_EQ(stored["tags"], capture["tags"]);
    // Decoded, the id is x' OR '1'='1. Pasted into a query it would match the user's row; treated
    // as a value it matches none, hence 404.
    expectJsonError(api.send("GET", "/api/v1/highlights/" + std::string("x'%20OR%20'1'='1")), 404);

    const json feedback = {{"title", nasty}, {"description", nasty}};
    EXPECT_EQ(api.send("POST", "/api/v1/support/user-feedback", feedback.dump())->status, 201);
    const json settings = {{"email", "o%b_rien+1@example.com"},
                           {"frequency", "DAILY"},
                           {"startDate", "2024-05-01T19:00:00"},
                           {"enabled", true}};
    EXPECT_EQ(api.send("PUT", "/api/v1/notifications/settings", settings.dump())->status, 200);
    EXPECT_EQ(jsonOf(api.send("GET", "/api/v1/notifications/settings"))["email"], "o%b_rien+1@example.com");
    // The table is still there and holds the one highlight.
    EXPECT_EQ(totalFor(api), 1);
}

// Tests that need a server of their own: other limits, or a kill that would disturb a shared one.
class BlackBoxLimitsTest : public ::testing::TestWithParam<Store> {};
// The base is the plain GoogleTest one, not SharedServerTest, so each test starts its own server
// and takes it down when its pointer goes out of scope.
class BlackBoxDurabilityTest : public ::testing::TestWithParam<Store> {};

TEST_P(BlackBoxLimitsTest, CapturesOverTheDailyMaximumAnswer429WithRetryAfter) {
    const auto started = startServer(GetParam(), {"--max-highlights-per-day", "2"});
    ServerProcess& server = *started;
    const Api api{server, signUpUser(server, uniqueEmail("limit")).sessionToken};
    for (int i = 0; i < 2; ++i) {
        // The contents must differ, c0 and c1: a repeated capture would count as a retry and leave
        // the daily limit unused.
        const json capture = {{"content", "c" + std::to_string(i)}, {"createdDate", "2024-03-05T12:00:00"}};
        ASSERT_EQ(api.send("POST", "/api/v1/highlights", capture.dump())->status, 201);
    }
    const auto refused =
        api.send("POST", "/api/v1/highlights", R"({"content":"c9","createdDate":"2024-03-05T12:00:00"})");
    expectJsonError(refused, 429);
    // A missing header reads as an empty string, on which stoll throws, so the test fails here.
    const long long retryAfter = std::stoll(refused->get_header_value("Retry-After"));
    EXPECT_GT(retryAfter, 0);
    // A daily limit cannot ask for a longer wait than a day, 24 * 60 * 60 seconds.
    EXPECT_LE(retryAfter, 86400);
    EXPECT_EQ(jsonOf(api.send("GET", "/api/v1/usage-limits/daily"))["highlightsMax"], 2);
}

// On PostgreSQL the restarted server opens the same database.
TEST_P(BlackBoxDurabilityTest, AnsweredCaptureSurvivesKillAndRestart) {
    const auto started = startServer(GetParam());
    ServerProcess& server = *started;
    const SignedUpUser user = signUpUser(server, uniqueEmail("durable"));
    const auto created = Api{server, user.sessionToken}.send("POST", "/api/v1/highlights", kCapture);
    ASSERT_EQ(created->status, 201);
    const std::string id = jsonOf(created)["id"];
    server.killHard();
    server.restart();
    // The restarted server is asked for a new token, so the test does not depend on the old one
    // still being accepted.
    const Api api{server, freshSessionToken(server, user)};
    const auto fetched = api.send("GET", "/api/v1/highlights/" + id);
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->status, 200);
    EXPECT_EQ(server.stop(), 0) << "SIGTERM ends the server cleanly";
}

// Clients keep capturing when the server is killed: each capture answered 201 was committed before
// its answer (on SQLite, by a commit shared with other requests), so all of them are there after the
// restart; the ones in flight may or may not be.
TEST_P(BlackBoxDurabilityTest, EveryAnsweredCaptureOfABurstSurvivesKillAndRestart) {
    constexpr int kClients = 8;
    constexpr std::size_t kAnsweredBeforeKill = 60;
    // Eight clients with up to 1000 captures each make at most 8000, well under this limit, so no
    // 429 can get mixed into the burst.
    const auto started = startServer(GetParam(), {"--max-highlights-per-day", "100000"});
    ServerProcess& server = *started;
    const SignedUpUser user = signUpUser(server, uniqueEmail("burst"));
    std::mutex mutex;
    std::condition_variable answered;
    std::vector<std::string> ids;
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            const Api api{server, user.sessionToken};
            for (int i = 0; i < 1000; ++i) {
                const json capture = {{"content", "burst " + std::to_string(c) + "-" + std::to_string(i)},
                                      {"createdDate", "2024-03-05T12:00:00"}};
                const auto result = api.send("POST", "/api/v1/highlights", capture.dump());
                if (!result) {
                    return; // the server is gone
                }
                // In a thread a failed ASSERT ends just this client; the others carry on.
                ASSERT_EQ(result->status, 201) << result->body;
                // The lock is taken after the answer has arrived, so the requests themselves
                // overlap and the kill meets several in flight.
                std::lock_guard lock(mutex);
                ids.push_back(jsonOf(result)["id"]);
                answered.notify_all();
            }
        });
    }
    {
        // The block gives the lock back before the joins. Held any longer, it would block a client
        // waiting to record its id, and the join on that client would never end.
        std::unique_lock lock(mutex);
        // Goes on after 60 seconds even if too few captures were answered; the count is checked
        // once the threads are joined.
        answered.wait_for(lock, std::chrono::seconds(60), [&] { return ids.size() >= kAnsweredBeforeKill; });
    }
    // The clients are still sending at this point, and their next failed request is what ends
    // their loops.
    server.killHard();
    for (auto& client : clients) {
        client.join();
    }
    // This has to come after the joins. An ASSERT that returned earlier would destroy running
    // threads, which ends the whole test program. From here on ids is also read without the lock.
    ASSERT_GE(ids.size(), kAnsweredBeforeKill);

    server.restart();
    const Api api{server, freshSessionToken(server, user)};
    std::vector<std::string> missing;
    for (const std::string& id : ids) {
        const auto fetched = api.send("GET", "/api/v1/highlights/" + id);
        if (!fetched || fetched->status != 200) {
            missing.push_back(id);
        }
    }
    EXPECT_TRUE(missing.empty()) << missing.size() << " of " << ids.size() << " answered captures are lost";
}

// Two instances on one PostgreSQL database, with the stand-in's signing key shared through it
// (encrypted with the passphrase) and one public URL as the issuer: each accepts the session tokens
// the other issued.
TEST(BlackBoxInstances, TwoInstancesOnPostgresAcceptEachOthersStandInTokens) {
    ::setenv("LUMIQUILL_IDENTITY_KEY_PASSPHRASE", "a test passphrase", 1);
    // One URL for both servers, which is why startServer is not used: it would create a database
    // for each.
    const std::string url = sharedPostgresCluster().createDatabase();
    const std::vector<std::string> args = {"--public-url", "http://lumiquill.test"};
    // Started from this thread: a server's death signal follows the thread that started it.
    const auto first = ServerProcess::onPostgres(url, args);
    const auto second = ServerProcess::onPostgres(url, args);
    ::unsetenv("LUMIQUILL_IDENTITY_KEY_PASSPHRASE");
    // Each user signs up on one instance and then calls the other, so the check runs in both
    // directions.
    const SignedUpUser alice = signUpUser(*first, uniqueEmail("first"));
    const SignedUpUser bob = signUpUser(*second, uniqueEmail("second"));
    const Api aliceOnSecond{*second, alice.sessionToken};
    const Api bobOnFirst{*first, bob.sessionToken};
    EXPECT_EQ(aliceOnSecond.send("GET", "/api/v1/usage-limits/daily")->status, 200);
    EXPECT_EQ(bobOnFirst.send("GET", "/api/v1/usage-limits/daily")->status, 200);
}

INSTANTIATE_TEST_SUITE_P(Stores, BlackBoxLimitsTest, kStores, kStoreName);
INSTANTIATE_TEST_SUITE_P(Stores, BlackBoxDurabilityTest, kStores, kStoreName);

// A server on a moved clock says so as it starts and reads "now" from it: the export it writes is
// stamped with the moved day.
TEST(BlackBoxMovedClock, IsAnnouncedAndStampsTheExportWithItsDay) {
    if (!TestMoment::available()) {
        GTEST_SKIP() << "lumiquill-server is built without a test clock";
    }
    using namespace std::chrono;
    // Noon UTC is twelve hours from either midnight, so the time the test takes cannot carry the
    // date past the 29th.
    const TestMoment leapDay = TestMoment::at(sys_days{year{2024} / February / 29} + hours{12});
    const auto log = std::filesystem::temp_directory_path() /
                     ("lumiquill-moved-clock-" + std::to_string(::getpid()) + ".log");
    {
        // The server lives in an inner block so that it is gone before its log is read.
        ServerProcess server(leapDay.serverArgs(), log);
        const Api api{server, signUpUser(server, uniqueEmail("moved")).sessionToken};
        const json exported = jsonOf(api.send("GET", "/api/v1/export"));
        // The first ten characters of the timestamp are its date.
        EXPECT_EQ(exported["exportedAt"].get<std::string>().substr(0, 10), "2024-02-29") << exported.dump();
    }
    std::ifstream in(log);
    const std::string output{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(output.find("TEST CLOCK"), std::string::npos) << output;
    // Reached even when the check above fails, as EXPECT does not return; the failure message has
    // the log's text by then.
    std::filesystem::remove(log);
}

} // namespace
} // namespace lumiquill::server::testing
