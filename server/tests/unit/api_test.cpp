// The REST API through the dispatcher, with a fake session verifier, a fixed clock and a real
// SQLite store in a temporary folder.

#include "api_fixture.h"
#include "auth/closed_accounts.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace lumiquill::server {
namespace {

using nlohmann::json;
using testing::ApiTest;

// The word "code" makes the fixture's KeywordCategorizer give this highlight two categories, one
// in technology and one in productivity. The category and per-group expectations below depend on
// that, so keep the word if the text changes.
constexpr const char* kCapture =
    R"({"content":"Clean code reads well","createdDate":"2024-03-05T12:00:00","source":"A book","comment":null,"tags":["x","y"]})";

// An unknown path gives 404, while a known path with an unsupported method gives 405 and names the
// methods it does take in Allow.
TEST_F(ApiTest, UnknownRoutesMethodsAndMissingTokensAnswerJsonErrors) {
    expectError(call("GET", "/api/v1/nothing-here"), 404);
    const HttpResponse wrongMethod = call("PATCH", "/api/v1/highlights");
    expectError(wrongMethod, 405);
    ASSERT_EQ(wrongMethod.headers.size(), 1u);
    EXPECT_EQ(wrongMethod.headers[0], (std::pair<std::string, std::string>{"Allow", "GET, POST"}));
    for (const char* target :
         {"/api/v1/highlights?date=2024-03-05", "/api/v1/usage-limits/daily",
          "/api/v1/notifications/settings", "/api/v1/highlights/totals/per-category-group"}) {
        // The empty user makes call() leave out the Authorization header altogether, so this
        // covers a missing token, not a bad one.
        expectError(call("GET", target, ""), 401);
    }
    expectError(call("DELETE", "/api/v1/account", ""), 401);
    // Health checks carry no token either, yet must answer 200, since ServerProcess waits on this
    // route before any user exists.
    EXPECT_EQ(call("GET", "/health", "").status, 200);
    EXPECT_EQ(call("HEAD", "/health", "").status, 200);
}

TEST_F(ApiTest, CapturedHighlightReadsBackInTheClientsShape) {
    const HttpResponse created = call("POST", "/api/v1/highlights", "alice", kCapture);
    // ASSERT rather than EXPECT, because the id read next exists only in a successful answer.
    ASSERT_EQ(created.status, 201) << created.body;
    const std::string id = bodyOf(created)["id"];

    const HttpResponse fetched = call("GET", "/api/v1/highlights/" + id);
    ASSERT_EQ(fetched.status, 200);
    // The capture sent its date without a zone; it comes back as the same time with a Z, as the
    // fixture sets TZ to UTC. A null comment stays in the answer as null instead of being dropped,
    // and fields the client never sent, such as favourite, are filled in.
    const json expected = {{"id", id},
                           {"content", "Clean code reads well"},
                           {"createdDate", "2024-03-05T12:00:00Z"},
                           {"source", "A book"},
                           {"comment", nullptr},
                           {"categories", {"DEVELOPMENT_CODING", "OUTCOMES"}},
                           {"processed", 1},
                           {"tags", {"x", "y"}},
                           {"favourite", false}};
    EXPECT_EQ(bodyOf(fetched), expected);

    const json day = bodyOf(call("GET", "/api/v1/highlights?date=2024-03-05"));
    ASSERT_EQ(day.size(), 1u);
    EXPECT_EQ(day[0], expected);
    // A day without highlights is an empty array with no error, so clients need no special case
    // for it.
    EXPECT_EQ(bodyOf(call("GET", "/api/v1/highlights?date=2024-03-06")), json::array());
    // The one highlight counts once in both of its groups, yet total is 1 and not 2: total counts
    // highlights and is not the sum of the groups. Groups without highlights are listed with 0.
    EXPECT_EQ(bodyOf(call("GET", "/api/v1/highlights/totals/per-category-group")),
              (json{{"productivity", 1}, {"technology", 1}, {"learning", 0}, {"business", 0}, {"total", 1}}));
}

// The day's list is kept between reads; every change to the user's highlights shows in the next read,
// and another user's change or another day's read leaves it alone.
TEST_F(ApiTest, DayListFollowsEveryChange) {
    const auto day = [this](const std::string& user) {
        return bodyOf(call("GET", "/api/v1/highlights?date=2024-03-05", user)).size();
    };
    // Reading the empty day first matters: it gives the server a list to keep, so the next read
    // would still show 0 if the capture did not replace it.
    EXPECT_EQ(day("alice"), 0u);
    const std::string id = bodyOf(call("POST", "/api/v1/highlights", "alice", kCapture))["id"];
    EXPECT_EQ(day("alice"), 1u);
    // Bob posts the very same capture. Alice's count must stay at 1 and his must become 1, which
    // shows that neither the kept lists nor the recognition of repeated captures mixes users.
    call("POST", "/api/v1/highlights", "bob", kCapture);
    EXPECT_EQ(day("alice"), 1u);
    EXPECT_EQ(day("bob"), 1u);
    EXPECT_EQ(call("DELETE", "/api/v1/highlights/" + id, "alice").status, 204);
    EXPECT_EQ(day("alice"), 0u);
    EXPECT_EQ(day("bob"), 1u);
    // Deleting the account is a change too: bob's list was read just before, so a kept copy would
    // still show 1 here.
    EXPECT_EQ(call("DELETE", "/api/v1/account", "bob").status, 200);
    EXPECT_EQ(day("bob"), 0u);
}

// A client that lost the first answer can send the same body again: it gets the same status and
// id, and the daily count stays at 1, so retries do not use up the limit.
TEST_F(ApiTest, RetriedCaptureAnswers201WithTheSameHighlight) {
    const std::string first = bodyOf(call("POST", "/api/v1/highlights", "alice", kCapture))["id"];
    const HttpResponse again = call("POST", "/api/v1/highlights", "alice", kCapture);
    EXPECT_EQ(again.status, 201);
    EXPECT_EQ(bodyOf(again)["id"], first);
    EXPECT_EQ(bodyOf(call("GET", "/api/v1/usage-limits/daily"))["highlightsCount"], 1);
}

// To bob, alice's highlight looks just like one that does not exist: 404 for reading and for
// deleting, and nothing in his list or totals.
TEST_F(ApiTest, OtherUsersHighlightsAreInvisible) {
    const std::string id = bodyOf(call("POST", "/api/v1/highlights", "alice", kCapture))["id"];
    expectError(call("GET", "/api/v1/highlights/" + id, "bob"), 404);
    expectError(call("DELETE", "/api/v1/highlights/" + id, "bob"), 404);
    EXPECT_EQ(bodyOf(call("GET", "/api/v1/highlights?date=2024-03-05", "bob")), json::array());
    EXPECT_EQ(bodyOf(call("GET", "/api/v1/highlights/totals/per-category-group", "bob"))["total"], 0);
    // That alice can still delete it shows that bob's refused DELETE above left the row in place.
    EXPECT_EQ(call("DELETE", "/api/v1/highlights/" + id, "alice").status, 204);
    expectError(call("GET", "/api/v1/highlights/" + id, "alice"), 404);
}

// One refused capture. The body is a std::string because some cases are put together at run time,
// and mentions is text that the error message must contain, so a refusal for the wrong reason
// fails the test.
struct BadCapture {
    const char* name;
    std::string body;
    int status;
    const char* mentions;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter; without
// it, failures would show the struct as raw bytes.
void PrintTo(const BadCapture& c, std::ostream* out) {
    *out << c.name;
}

class BadCaptureTest : public ApiTest, public ::testing::WithParamInterface<BadCapture> {};

// The fixture gives each case its own empty store, so a total of 0 afterwards means that the
// refused body left no row behind.
TEST_P(BadCaptureTest, IsRefusedNamingTheProblemAndStoresNothing) {
    expectError(call("POST", "/api/v1/highlights", "alice", GetParam().body), GetParam().status,
                GetParam().mentions);
    EXPECT_EQ(bodyOf(call("GET", "/api/v1/highlights/totals/per-category-group"))["total"], 0);
}

// A bare JSON member without braces, to be spliced into the bodies below. With a valid date in
// place, a case that uses it is refused for its other field and not for a missing date.
const std::string kDate = R"("createdDate":"2024-03-05T12:00:00")";

// Builds the inside of a JSON array: manyTags(3) gives "t0","t1","t2", with the comma put before
// each item but the first. The names differ, so dropping duplicates could not bring the count
// down.
std::string manyTags(int count) {
    std::string list;
    for (int i = 0; i < count; ++i) {
        list += (i ? ",\"t" : "\"t") + std::to_string(i) + "\"";
    }
    return list;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadCaptureTest,
    ::testing::Values(
        BadCapture{"NotJson", "{content:", 400, "JSON"}, BadCapture{"Empty", "", 400, "JSON"},
        BadCapture{"Array", "[1]", 400, "object"},
        BadCapture{"MissingContent", "{" + kDate + "}", 400, "content"},
        BadCapture{"EmptyContent", R"({"content":"",)" + kDate + "}", 400, "content"},
        BadCapture{"NumberContent", R"({"content":5,)" + kDate + "}", 400, "content"},
        BadCapture{"MissingDate", R"({"content":"x"})", 400, "createdDate"},
        BadCapture{"BadDate", R"({"content":"x","createdDate":"05/03/2024"})", 400, "createdDate"},
        BadCapture{"NumberSource", R"({"content":"x",)" + kDate + R"(,"source":1})", 400, "source"},
        BadCapture{"ArrayComment", R"({"content":"x",)" + kDate + R"(,"comment":[]})", 400, "comment"},
        BadCapture{"TagsNotArray", R"({"content":"x",)" + kDate + R"(,"tags":"a,b"})", 400, "tags"},
        BadCapture{"TagNotString", R"({"content":"x",)" + kDate + R"(,"tags":["a",1]})", 400, "tags"},
        BadCapture{"NulInContent", R"({"content":"a\u0000b",)" + kDate + "}", 400, "content"},
        BadCapture{"NulInTag", R"({"content":"x",)" + kDate + R"(,"tags":["a\u0000"]})", 400, "tags"},
        BadCapture{"InvalidUtf8", "{\"content\":\"\xC3\x28\"," + kDate + "}", 400, "UTF-8"},
        BadCapture{"HugeContent", R"({"content":")" + std::string(100'001, 'a') + "\"," + kDate + "}", 413,
                   "content"},
        BadCapture{"TooManyTags", R"({"content":"x",)" + kDate + R"(,"tags":[)" + manyTags(51) + "]}", 413,
                   "tags"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// There is no default day: a missing date is an error. The second date has the right form but is
// not in the calendar, as February 2024 ends on the 29th, so checking the pattern alone would not
// be enough.
TEST_F(ApiTest, ListNeedsAValidDate) {
    expectError(call("GET", "/api/v1/highlights"), 400, "date");
    expectError(call("GET", "/api/v1/highlights?date=2024-02-30"), 400, "date");
}

// One instant, two users on opposite sides of the date line: each lists it under their own calendar day.
TEST_F(ApiTest, TheClientsZoneDecidesWhichDayAHighlightBelongsTo) {
    // The date has no zone and is read as UTC, because the fixture sets TZ to UTC; the expected
    // days below rest on that.
    const std::string capture =
        R"({"content":"Same instant","createdDate":"2026-12-15T03:00:00","source":null,"comment":null,"tags":[]})";
    for (const char* user : {"alice", "bob"}) {
        ASSERT_EQ(call("POST", "/api/v1/highlights", user, capture).status, 201);
    }
    // The zone goes into the query as it is, slash included, because the fixture does not
    // percent-decode.
    const auto countOn = [&](const std::string& date, const std::string& zone, const std::string& user) {
        return bodyOf(call("GET", "/api/v1/highlights?date=" + date + "&tz=" + zone, user)).size();
    };
    // 03:00 UTC is 16:00 on the 15th in Auckland and 19:00 on the 14th in Los Angeles.
    EXPECT_EQ(countOn("2026-12-15", "Pacific/Auckland", "alice"), 1u);
    // The neighbouring day must be empty as well; otherwise a list that ignored the zone and
    // returned too much would pass.
    EXPECT_EQ(countOn("2026-12-14", "Pacific/Auckland", "alice"), 0u);
    EXPECT_EQ(countOn("2026-12-14", "America/Los_Angeles", "bob"), 1u);
    EXPECT_EQ(countOn("2026-12-15", "America/Los_Angeles", "bob"), 0u);
    // An unknown zone is refused instead of falling back to UTC, which would quietly list the
    // wrong day. A name shaped like a file path is refused in the same way.
    expectError(call("GET", "/api/v1/highlights?date=2026-12-15&tz=Mars/Olympus", "alice"), 400, "tz");
    expectError(call("GET", "/api/v1/highlights?date=2026-12-15&tz=../../etc/passwd", "alice"), 400, "tz");
}

// The fixture's limits are 3 highlights and 2 summaries a day, so three captures use up the day
// and the fourth is refused.
TEST_F(ApiTest, DailyLimitAnswers429WithSecondsToUtcMidnight) {
    for (int i = 0; i < 3; ++i) {
        // The number makes each content different; identical captures would be taken for retries
        // and would not count towards the limit.
        const std::string body =
            R"({"content":"n)" + std::to_string(i) + R"(","createdDate":"2024-03-05T12:00:00"})";
        ASSERT_EQ(call("POST", "/api/v1/highlights", "alice", body).status, 201);
    }
    const HttpResponse refused = call("POST", "/api/v1/highlights", "alice",
                                      R"({"content":"more","createdDate":"2024-03-05T12:00:00"})");
    expectError(refused, 429, "limit");
    ASSERT_EQ(refused.headers.size(), 1u);
    // The fixed clock stands at 12:00 UTC, which leaves 12 hours to midnight: 12 * 3600 = 43200
    // seconds.
    EXPECT_EQ(refused.headers[0], (std::pair<std::string, std::string>{"Retry-After", "43200"}));
    EXPECT_EQ(
        bodyOf(call("GET", "/api/v1/usage-limits/daily")),
        (json{{"highlightsCount", 3}, {"highlightsMax", 3}, {"summariesCount", 0}, {"summariesMax", 2}}));

    // Exactly midnight already belongs to the new day, so the count starts again at 0 with no
    // further second needed.
    clock_.set(*parseInstant("2024-03-06T00:00:00Z"));
    EXPECT_EQ(bodyOf(call("GET", "/api/v1/usage-limits/daily"))["highlightsCount"], 0);
    // This capture still carries a createdDate of the day before, yet it is accepted: the limit
    // goes by the server's clock and not by the date the client sends.
    EXPECT_EQ(call("POST", "/api/v1/highlights", "alice",
                   R"({"content":"more","createdDate":"2024-03-05T12:00:00"})")
                  .status,
              201);
}

TEST_F(ApiTest, NotificationSettingsAre404UntilStoredThenReadBack) {
    expectError(call("GET", "/api/v1/notifications/settings"), 404);
    const HttpResponse saved = call(
        "PUT", "/api/v1/notifications/settings", "alice",
        R"({"email":"me@example.co","frequency":"WEEKLY","startDate":"2024-05-01T19:00:00","enabled":true})");
    ASSERT_EQ(saved.status, 200) << saved.body;
    // The request leaves out the review fields, so these are their defaults: a size of 5 and no
    // mail. The address is unconfirmed because alice's token here carries no address to match it.
    const json expected = {
        {"email", "me@example.co"}, {"frequency", "WEEKLY"},   {"startDate", "2024-05-01T19:00:00Z"},
        {"enabled", true},          {"emailConfirmed", false}, {"reviewSize", 5},
        {"reviewEmail", false}};
    EXPECT_EQ(bodyOf(saved), expected);
    EXPECT_EQ(bodyOf(call("GET", "/api/v1/notifications/settings")), expected);
    expectError(call("GET", "/api/v1/notifications/settings", "bob"), 404);
}

// The review's settings change only when a PUT sends them, and the size is the review's from then on.
TEST_F(ApiTest, ReviewSettingsChangeOnlyWhenSent) {
    // The extra text is spliced in before the closing brace, so it must be empty or begin with a
    // comma.
    const auto put = [&](const std::string& extra) {
        const HttpResponse response = call(
            "PUT", "/api/v1/notifications/settings", "alice",
            R"({"email":"me@example.co","frequency":"DAILY","startDate":"2024-05-01T19:00:00","enabled":false)" +
                extra + "}");
        EXPECT_EQ(response.status, 200) << response.body;
        return bodyOf(response);
    };
    json saved = put(R"(,"reviewSize":2,"reviewEmail":true)");
    EXPECT_EQ(saved["reviewSize"], 2);
    EXPECT_EQ(saved["reviewEmail"], true);
    saved = put("");
    EXPECT_EQ(saved["reviewSize"], 2) << "an older client's save keeps them";
    EXPECT_EQ(saved["reviewEmail"], true);
    // Sending one review field must leave the other alone: the mail flag changes while the size
    // stays at 2.
    saved = put(R"(,"reviewEmail":false)");
    EXPECT_EQ(saved["reviewSize"], 2);
    EXPECT_EQ(saved["reviewEmail"], false);

    // These go straight into the store, as the API would refuse the fourth capture in one day
    // under the fixture's limit of 3. Their dates, 1 to 4 March, lie before the fixture's clock.
    for (int day = 1; day <= 4; ++day) {
        NewHighlight h;
        h.content = "passage " + std::to_string(day);
        h.createdAt = *parseInstant("2024-03-0" + std::to_string(day) + "T08:00:00Z");
        store_.insertHighlight("alice", h, {"2024-03-05", -1});
    }
    // Four highlights are stored and the default size is 5, so getting exactly 2 shows that the
    // saved size is what bounds the review.
    EXPECT_EQ(bodyOf(call("GET", "/api/v1/review"))["highlights"].size(), 2u);
}

// Summaries go only to a confirmed address: the verified address the token's claims carry is
// confirmed at once; any other gets one confirmation mail queued, not one per save.
TEST_F(ApiTest, NotificationAddressNeedsConfirmationUnlessItIsTheVerifiedOne) {
    // A user written as name/address gives the token a verified address; a plain name gives none.
    // Returns only emailConfirmed, since the tests below compare nothing else.
    const auto save = [&](const std::string& user, const std::string& email, bool enabled) {
        const json body = {{"email", email},
                           {"frequency", "DAILY"},
                           {"startDate", "2024-05-01T19:00:00"},
                           {"enabled", enabled}};
        return bodyOf(call("PUT", "/api/v1/notifications/settings", user, body.dump()))["emailConfirmed"];
    };
    // The two spellings differ only in case, so this also shows that addresses are compared
    // without regard to case.
    EXPECT_EQ(save("alice/Alice@Example.com", "alice@example.com", true), true);
    EXPECT_EQ(summaryRequests_, 0) << "no confirmation mail for the verified address";
    // This token carries no address, so true can only come from the confirmation stored by the
    // save before.
    EXPECT_EQ(save("alice", "alice@example.com", true), true) << "stays confirmed";

    EXPECT_EQ(save("bob", "bob@example.com", false), false);
    EXPECT_EQ(summaryRequests_, 0) << "no mail while notifications are off";
    // Having a verified address is not enough: it must be the one being saved. This is bob's first
    // save with notifications on and an unconfirmed address, so it wakes the worker once.
    EXPECT_EQ(save("bob/bob@example.com", "other@example.com", true), false) << "the claims verify another";
    EXPECT_EQ(summaryRequests_, 1) << "a confirmation mail was queued";
    EXPECT_EQ(save("bob", "other@example.com", true), false);
    EXPECT_EQ(summaryRequests_, 1) << "saving again does not mail again";
    EXPECT_EQ(bodyOf(call("GET", "/api/v1/notifications/settings", "bob"))["emailConfirmed"], false);
}

// There is no status field, unlike in BadCapture, because the test expects 400 for every case. The
// bodies are plain literals, so const char* will do.
struct BadSettings {
    const char* name;
    const char* body;
    const char* mentions;
};

void PrintTo(const BadSettings& c, std::ostream* out) {
    *out << c.name;
}

class BadSettingsTest : public ApiTest, public ::testing::WithParamInterface<BadSettings> {};

// No settings exist before the request, so the 404 afterwards shows that a refused PUT stores
// nothing, not even its valid fields.
TEST_P(BadSettingsTest, IsRefusedWith400) {
    expectError(call("PUT", "/api/v1/notifications/settings", "alice", GetParam().body), 400,
                GetParam().mentions);
    expectError(call("GET", "/api/v1/notifications/settings"), 404);
}

// Each body is wrong in one field only, so the name expected in the message is certain. Frequency
// is case-sensitive, enabled must be a real boolean and not 1, and a review size must be a whole
// number: 0 and 16 are out of range, and 2.5 is refused, not rounded. Bodies split over two
// literals are joined by the compiler into one.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadSettingsTest,
    ::testing::Values(
        BadSettings{
            "NoDotAfterAt",
            R"({"email":"me@example","frequency":"DAILY","startDate":"2024-05-01T19:00:00","enabled":true})",
            "email"},
        BadSettings{"EmptyEmail",
                    R"({"email":"","frequency":"DAILY","startDate":"2024-05-01T19:00:00","enabled":true})",
                    "email"},
        BadSettings{
            "BlankInEmail",
            R"({"email":"a b@example.com","frequency":"DAILY","startDate":"2024-05-01T19:00:00","enabled":true})",
            "email"},
        BadSettings{
            "LowerCaseFrequency",
            R"({"email":"a@example.com","frequency":"daily","startDate":"2024-05-01T19:00:00","enabled":true})",
            "frequency"},
        BadSettings{"BadStart",
                    R"({"email":"a@example.com","frequency":"DAILY","startDate":"21:00","enabled":true})",
                    "startDate"},
        BadSettings{
            "EnabledAsNumber",
            R"({"email":"a@example.com","frequency":"DAILY","startDate":"2024-05-01T19:00:00","enabled":1})",
            "enabled"},
        BadSettings{"ReviewSizeZero",
                    R"({"email":"a@example.com","frequency":"DAILY","startDate":"2024-05-01T19:00:00",)"
                    R"("enabled":true,"reviewSize":0})",
                    "reviewSize"},
        BadSettings{"ReviewSizeSixteen",
                    R"({"email":"a@example.com","frequency":"DAILY","startDate":"2024-05-01T19:00:00",)"
                    R"("enabled":true,"reviewSize":16})",
                    "reviewSize"},
        BadSettings{"ReviewSizeFraction",
                    R"({"email":"a@example.com","frequency":"DAILY","startDate":"2024-05-01T19:00:00",)"
                    R"("enabled":true,"reviewSize":2.5})",
                    "reviewSize"},
        BadSettings{"ReviewEmailAsText",
                    R"({"email":"a@example.com","frequency":"DAILY","startDate":"2024-05-01T19:00:00",)"
                    R"("enabled":true,"reviewEmail":"yes"})",
                    "reviewEmail"},
        BadSettings{"MissingEnabled",
                    R"({"email":"a@example.com","frequency":"DAILY","startDate":"2024-05-01T19:00:00"})",
                    "enabled"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// One support request and the status it should get. The path is part of the case because the three
// forms share one test.
struct SupportCase {
    const char* name;
    const char* path;
    const char* body;
    int status;
};

void PrintTo(const SupportCase& c, std::ostream* out) {
    *out << c.name;
}

class SupportTest : public ApiTest, public ::testing::WithParamInterface<SupportCase> {};

TEST_P(SupportTest, ChecksRequiredFields) {
    const HttpResponse response = call("POST", GetParam().path, "alice", GetParam().body);
    EXPECT_EQ(response.status, GetParam().status) << response.body;
}

// Required means present, not filled in: a title of two blanks is accepted, a missing one is not.
// A feature request may name no feature at all, but choosing "Other" makes details required. The
// bug report's field names are matched exactly, so the American spelling counts as missing fields.
INSTANTIATE_TEST_SUITE_P(
    Cases, SupportTest,
    ::testing::Values(
        SupportCase{"Feedback", "/api/v1/support/user-feedback", R"({"title":"  ","description":"d"})", 201},
        SupportCase{"FeedbackNoTitle", "/api/v1/support/user-feedback", R"({"description":"d"})", 400},
        SupportCase{"FeatureChosen", "/api/v1/support/feature-request",
                    R"({"feature":"Web App Version","details":null})", 201},
        SupportCase{"FeatureNoneChosen", "/api/v1/support/feature-request",
                    R"({"feature":null,"details":null})", 201},
        SupportCase{"FeatureOtherWithoutDetails", "/api/v1/support/feature-request",
                    R"({"feature":"Other","details":null})", 400},
        SupportCase{"FeatureOther", "/api/v1/support/feature-request",
                    R"({"feature":"Other","details":"Dark mode"})", 201},
        SupportCase{
            "BugReport", "/api/v1/support/bug-report",
            R"({"title":"t","description":"d","stepsToReproduce":"s","expectedBehaviour":"e","actualBehaviour":"a"})",
            201},
        SupportCase{"BugReportNoActual", "/api/v1/support/bug-report",
                    R"({"title":"t","description":"d","stepsToReproduce":"s","expectedBehaviour":"e"})", 400},
        SupportCase{
            "BugReportAmericanSpelling", "/api/v1/support/bug-report",
            R"({"title":"t","description":"d","stepsToReproduce":"s","expectedBehavior":"e","actualBehavior":"a"})",
            400}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(ApiTest, DeletingTheAccountRemovesTheUsersDataOnly) {
    call("POST", "/api/v1/highlights", "alice", kCapture);
    call("POST", "/api/v1/highlights", "bob", kCapture);
    // Settings are stored next to the highlight so that the deletion has more than one kind of
    // data to remove.
    call("PUT", "/api/v1/notifications/settings", "alice",
         R"({"email":"me@example.co","frequency":"DAILY","startDate":"2024-05-01T19:00:00","enabled":true})");
    // No identity stand-in here: the sign-in account is the identity service's to delete.
    const HttpResponse deleted = call("DELETE", "/api/v1/account", "alice");
    EXPECT_EQ(deleted.status, 200);
    EXPECT_EQ(bodyOf(deleted), (nlohmann::json{{"identityAccountDeleted", false}}));
    // Alice's token still works after the deletion because the fixture passes no callback for
    // closing accounts. That is what lets these reads look at what is left.
    EXPECT_EQ(bodyOf(call("GET", "/api/v1/highlights/totals/per-category-group"))["total"], 0);
    expectError(call("GET", "/api/v1/notifications/settings"), 404);
    EXPECT_EQ(bodyOf(call("GET", "/api/v1/highlights/totals/per-category-group", "bob"))["total"], 1);
}

// Exports of one account streaming at once are bounded; each holds its place until
// its body is finished (or its connection gone), and other accounts are not held back.
TEST_F(ApiTest, ExportsOfOneAccountAreBoundedWhileTheyStream) {
    // Not const, unlike the second answer, because its producer is run and then dropped further
    // down.
    HttpResponse first = call("GET", "/api/v1/export");
    const HttpResponse second = call("GET", "/api/v1/export");
    ASSERT_EQ(first.status, 200);
    ASSERT_EQ(second.status, 200);
    ASSERT_TRUE(first.producer);
    // Neither stream has been read yet, so a place is taken when the export is answered and not
    // when its first piece is pulled.
    const HttpResponse third = call("GET", "/api/v1/export");
    expectError(third, 429, "export");
    EXPECT_EQ(third.headers, (std::vector<std::pair<std::string, std::string>>{{"Retry-After", "10"}}));
    EXPECT_EQ(call("GET", "/api/v1/export", "bob").status, 200) << "per account";

    std::string document;
    // The producer hands out the document piece by piece and returns an empty value at the end.
    // Only the joined text is valid JSON, so it is parsed after the loop.
    while (const auto piece = first.producer()) {
        document += *piece;
    }
    EXPECT_TRUE(json::parse(document).contains("highlights"));
    first = HttpResponse{}; // finished, and its producer gone
    // The second response is still alive and keeps its place, so this export can only succeed
    // through the one the first gave back.
    EXPECT_EQ(call("GET", "/api/v1/export").status, 200);
}

// Lets one categorization wait until released: a capture that is past its token check and not yet
// stored.
class HeldCategorizer final : public Categorizer {
public:
    // Runs on the capturing thread and blocks it. Waiting gives up the mutex, so release() can
    // take it, and the predicate covers both a release that came first and a spurious wake-up.
    std::vector<Category> categorize(std::string_view) const override {
        std::unique_lock lock(mutex_);
        entered_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return released_; });
        return {};
    }
    // Returns at once if the capture has already arrived, so it does not matter which thread gets
    // here first.
    void waitUntilEntered() const {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return entered_; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        // Both waits use this one condition variable, so notify_all is needed to be sure of
        // reaching the right waiter.
        changed_.notify_all();
    }

private:
    // Mutable because categorize() is const in the interface but has to lock and to record its
    // arrival. released_ needs no such mark, as only the non-const release() changes it.
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    mutable bool entered_ = false;
    bool released_ = false;
};

// A capture already past the token check when its account is deleted is not left
// behind as rows of a deleted user. The deletion closes the account first (its tokens are refused from
// then on), waits for what was under way, and then deletes it all.
TEST(AccountDeletion, ACaptureUnderWayIsDeletedWithTheAccountAndNothingLaterIsStored) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // Declared before the store so that it is destroyed after it, when the database is no longer
    // in use.
    testing::TempDir dir;
    SqliteStore store((dir.path() / "api.db").string());
    HeldCategorizer categorizer;
    testing::FixedClock clock(*parseInstant("2024-03-05T12:00:00Z"));
    // One object plays both parts: the dispatcher checks tokens through it, and the deletion route
    // closes the account on it. With two separate objects, closing would not make the dispatcher
    // refuse anything.
    const auto accounts =
        std::make_shared<auth::ClosedAccounts>(std::make_shared<testing::FakeSessionVerifier>());
    Dispatcher dispatcher(accounts);
    registerApiRoutes(
        dispatcher, {store, categorizer, clock, {100, 10}, {}, {}, {}, [accounts](const std::string& userId) {
                         accounts->closeAndDrain(userId, 1, std::chrono::seconds(10));
                     }});
    const auto request = [](const std::string& method, const std::string& path,
                            const std::string& body = {}) {
        HttpRequest r;
        r.method = method;
        r.path = path;
        r.headers["authorization"] = "Bearer user:alice";
        r.body = body;
        return r;
    };

    // Written by the capture thread and read here only after join(), so it needs no lock.
    HttpResponse captured;
    std::thread capture([&] {
        HttpRequest r = request("POST", "/api/v1/highlights", kCapture);
        captured = dispatcher.dispatch(r);
    });
    // Without this wait the deletion could close the account before the capture's token was
    // checked, and the capture would be refused with 401.
    categorizer.waitUntilEntered();
    HttpResponse deleted;
    // Atomic because this thread reads it while the deletion may still be running.
    std::atomic<bool> deletionDone{false};
    std::thread deletion([&] {
        HttpRequest r = request("DELETE", "/api/v1/account");
        deleted = dispatcher.dispatch(r);
        deletionDone = true;
    });
    // Gives the deletion time to close the account and start waiting. The 401 expected below
    // relies on the closing having happened by then.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // EXPECT and not ASSERT: leaving the test here would destroy threads that are still joinable,
    // which ends the whole program.
    EXPECT_FALSE(deletionDone) << "the deletion waits for the capture under way";
    HttpRequest later = request("GET", "/api/v1/highlights/totals/per-category-group");
    EXPECT_EQ(dispatcher.dispatch(later).status, 401) << "the closed account's token is refused at once";
    // Must come before the joins: the capture waits for this, and the deletion waits for the
    // capture.
    categorizer.release();
    capture.join();
    deletion.join();
    // The capture still succeeds, as its token was accepted before the account closed; its row is
    // then removed by the deletion that waited for it.
    EXPECT_EQ(captured.status, 201) << captured.body;
    EXPECT_EQ(deleted.status, 200) << deleted.body;
    // Asks the store directly, since the API now refuses alice's token.
    EXPECT_EQ(store.highlightTotals("alice").total, 0) << "nothing of the deleted account is left";
    // The account stays closed once the deletion is done, so the same capture sent again is
    // refused and adds no row.
    HttpRequest again = request("POST", "/api/v1/highlights", kCapture);
    EXPECT_EQ(dispatcher.dispatch(again).status, 401);
    EXPECT_EQ(store.highlightTotals("alice").total, 0);
}

} // namespace
} // namespace lumiquill::server
