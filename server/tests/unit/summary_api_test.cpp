// The summary routes through the dispatcher: request, list, fetch, validation and the daily limit.

#include "api_fixture.h"

namespace lumiquill::server {
namespace {

using nlohmann::json;

// Exercises the summary routes from the HTTP call down to the store and back. Each test sends
// requests with call() and compares the status and JSON it gets. Where no route exists for a step,
// the test reaches into the fixture's shared state: it finishes a job through store_, moves the
// time through clock_, and reads summaryRequests_ to see whether the worker was woken. The refused
// bodies run as one parameterised test over a table of cases.
class SummaryApiTest : public testing::ApiTest {
protected:
    // Hands back the raw response, so the same helper serves requests that should be refused.
    HttpResponse request(const std::string& body, const std::string& user = "alice") {
        return call("POST", "/api/v1/summaries", user, body);
    }
    // For queries that should succeed; a test of a refused query uses call() directly, since any
    // status but 200 fails here. The query is appended as it stands, so its values must already be
    // fit for a URL.
    json list(const std::string& query, const std::string& user = "alice") {
        const HttpResponse response = call("GET", "/api/v1/summaries?" + query, user);
        EXPECT_EQ(response.status, 200) << response.body;
        return bodyOf(response);
    }
};

// Spans two days, which the listing checks rely on. The null categories are accepted and read back
// as an empty array.
constexpr const char* kRequest =
    R"({"dateInterval":{"startDate":"2024-03-04","endDate":"2024-03-05"},"categories":null,"summarizationType":"AUTO"})";

TEST_F(SummaryApiTest, RequestAnswers201WithThePendingSummaryWhichIsListedAndFetchedByItsOwnerOnly) {
    const HttpResponse created = request(kRequest);
    ASSERT_EQ(created.status, 201) << created.body;
    const json summary = bodyOf(created);
    const std::string id = summary["id"];
    EXPECT_EQ(id.size(), 36u);
    // The whole object is compared, so a field added, renamed or dropped fails the test. The
    // requested days are widened to their first and last millisecond: March 5 as endDate becomes
    // 23:59:59.999 of that day.
    const json expected = {{"id", id},
                           {"summarizationType", "AUTO"},
                           {"summarizationCategories", json::array()},
                           {"summaryTitle", ""},
                           {"summaryText", ""},
                           {"startDate", "2024-03-04T00:00:00Z"},
                           {"endDate", "2024-03-05T23:59:59.999Z"},
                           {"highlights", json::array()},
                           {"processed", 0},
                           {"userId", "alice"},
                           {"source", "MANUAL"}};
    EXPECT_EQ(summary, expected);
    EXPECT_EQ(summaryRequests_, 1) << "the worker is woken";

    EXPECT_EQ(bodyOf(call("GET", "/api/v1/summaries/" + id)), expected);
    // Overlap is enough to be listed, and both dates count as whole days: from March 5 catches the
    // summary's last day, to March 4 its first. The two queries after these miss it by one day on
    // either side.
    EXPECT_EQ(list("fromDate=2024-03-05"), json::array({expected}));
    EXPECT_EQ(list("fromDate=2024-03-01&toDate=2024-03-04"), json::array({expected}));
    EXPECT_EQ(list("fromDate=2024-03-06"), json::array());
    EXPECT_EQ(list("fromDate=2024-03-01&toDate=2024-03-03"), json::array());

    // Another user's summary answers 404 rather than 403, which would tell bob that the id exists.
    expectError(call("GET", "/api/v1/summaries/" + id, "bob"), 404);
    EXPECT_EQ(list("fromDate=2024-03-01", "bob"), json::array());
    expectError(call("GET", "/api/v1/summaries/" + id, ""), 401);
    expectError(call("GET", "/api/v1/summaries?fromDate=2024-03-01", ""), 401);
    expectError(call("POST", "/api/v1/summaries", "", kRequest), 401);
}

TEST_F(SummaryApiTest, CategoriesAreKeptAsRequestedAndSearchFindsWordsOfTheWrittenText) {
    const json created = bodyOf(request(
        R"({"dateInterval":{"startDate":"2024-03-05","endDate":"2024-03-05"},"categories":["DATA_AI"],"summarizationType":"TASKS"})"));
    EXPECT_EQ(created["summarizationCategories"], json::array({"DATA_AI"}));
    // The test plays the worker: it claims the job that the request queued and completes it under
    // the same worker name.
    const auto job = store_.claimJob("worker", clock_.now(), 60'000);
    ASSERT_TRUE(
        store_.completeSummaryJob(*job, "worker", {"Tasks", "- [ ] Train the model [1]", {{"h", "Train"}}}));
    // "model" stands only in the text, not in the title "Tasks", so this match shows that the text
    // is searched.
    const json found = list("fromDate=2024-03-05&searchTerm=model");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]["processed"], 1);
    EXPECT_EQ(found[0]["summaryTitle"], "Tasks");
    EXPECT_EQ(found[0]["highlights"], json::parse(R"([{"id":"h","content":"Train"}])"));
    EXPECT_EQ(list("fromDate=2024-03-05&searchTerm=absent"), json::array());
    EXPECT_EQ(list("fromDate=2024-03-05&searchTerm="), found) << "an empty term is no search";
}

// One refused body. mentions is text the error must contain; name ends up in the test's name,
// where GoogleTest takes only letters, digits and underscores.
struct BadRequest {
    const char* name;
    std::string body;
    const char* mentions;
};

void PrintTo(const BadRequest& c, std::ostream* out) {
    *out << c.name;
}

// SummaryApiTest already derives from ::testing::Test, so only the parameter interface is mixed
// in; TestWithParam would bring in a second Test base.
class BadSummaryRequestTest : public SummaryApiTest, public ::testing::WithParamInterface<BadRequest> {};

TEST_P(BadSummaryRequestTest, IsRefusedWith400NamingTheFieldAndStoresNothing) {
    expectError(request(GetParam().body), 400, GetParam().mentions);
    // The early fromDate would list a summary stored under any of the dates in the cases. The next
    // two checks show that a refused body uses up no allowance and wakes no worker.
    EXPECT_EQ(list("fromDate=2000-01-01"), json::array());
    EXPECT_EQ(bodyOf(call("GET", "/api/v1/usage-limits/daily"))["summariesCount"], 0);
    EXPECT_EQ(summaryRequests_, 0);
}

// Both arguments are raw JSON: interval may be any value, even a string, and rest is one or more
// members without a leading comma.
std::string withInterval(const std::string& interval,
                         const std::string& rest = R"("summarizationType":"AUTO")") {
    return R"({"dateInterval":)" + interval + "," + rest + "}";
}

std::string withRest(const std::string& rest) {
    return withInterval(R"({"startDate":"2024-03-04","endDate":"2024-03-05"})", rest);
}

// Each body has a single fault, so the expected word shows which check refused it. February 30 has
// the right form but does not exist, a reversed interval is blamed on endDate, and an unknown
// category is named by its value.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadSummaryRequestTest,
    ::testing::Values(
        BadRequest{"NotJson", "{dateInterval:", "JSON"},
        BadRequest{"NoInterval", R"({"summarizationType":"AUTO"})", "dateInterval"},
        BadRequest{"IntervalNotObject", withInterval(R"("2024-03-04/2024-03-05")"), "dateInterval"},
        BadRequest{"NoStart", withInterval(R"({"endDate":"2024-03-05"})"), "startDate"},
        BadRequest{"ImpossibleDate", withInterval(R"({"startDate":"2024-02-30","endDate":"2024-03-05"})"),
                   "startDate"},
        BadRequest{"OtherDateForm", withInterval(R"({"startDate":"2024-03-04","endDate":"05/03/2024"})"),
                   "endDate"},
        BadRequest{"DateTime", withInterval(R"({"startDate":"2024-03-04T00:00:00","endDate":"2024-03-05"})"),
                   "startDate"},
        BadRequest{"EndBeforeStart", withInterval(R"({"startDate":"2024-03-05","endDate":"2024-03-04"})"),
                   "endDate"},
        BadRequest{"UnknownCategory", withRest(R"("categories":["COOKING"],"summarizationType":"AUTO")"),
                   "COOKING"},
        BadRequest{"CategoriesNotArray", withRest(R"("categories":"ALL","summarizationType":"AUTO")"),
                   "categories"},
        BadRequest{"CategoryNumber", withRest(R"("categories":[1],"summarizationType":"AUTO")"),
                   "categories"},
        BadRequest{"NoType", withRest(R"("categories":null)"), "summarizationType"},
        BadRequest{"LowerCaseType", withRest(R"("summarizationType":"auto")"), "summarizationType"},
        BadRequest{"UnknownType", withRest(R"("summarizationType":"POEM")"), "summarizationType"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(SummaryApiTest, ListNeedsValidDatesInOrderAndAShortSearchTerm) {
    expectError(call("GET", "/api/v1/summaries"), 400, "fromDate");
    expectError(call("GET", "/api/v1/summaries?toDate=2024-03-05"), 400, "fromDate");
    expectError(call("GET", "/api/v1/summaries?fromDate=2024-13-01"), 400, "fromDate");
    expectError(call("GET", "/api/v1/summaries?fromDate=2024-03-05&toDate=tomorrow"), 400, "toDate");
    expectError(call("GET", "/api/v1/summaries?fromDate=2024-03-05&toDate=2024-03-04"), 400, "toDate");
    expectError(call("GET", "/api/v1/summaries?fromDate=2024-03-05&searchTerm=" + std::string(501, 'a')), 400,
                "searchTerm");
    EXPECT_EQ(list("fromDate=2024-03-05&toDate=2024-03-05"), json::array());
}

TEST_F(SummaryApiTest, DailyLimitAnswers429AndResetsAtUtcMidnight) {
    ASSERT_EQ(request(kRequest).status, 201);
    // Summarises another day than the first request but still counts towards the same limit: the
    // allowance goes by the day of asking, not by the days summarised.
    ASSERT_EQ(
        request(
            R"({"dateInterval":{"startDate":"2024-03-01","endDate":"2024-03-01"},"summarizationType":"NEWS"})")
            .status,
        201);
    const HttpResponse refused = request(kRequest);
    expectError(refused, 429, "summaries");
    ASSERT_EQ(refused.headers.size(), 1u);
    // The clock stands at noon UTC, so 12 hours of 3600 seconds, 43200, remain until midnight.
    EXPECT_EQ(refused.headers[0], (std::pair<std::string, std::string>{"Retry-After", "43200"}));
    EXPECT_EQ(list("fromDate=2024-01-01").size(), 2u);
    const json usage = bodyOf(call("GET", "/api/v1/usage-limits/daily"));
    EXPECT_EQ(usage["summariesCount"], 2);
    EXPECT_EQ(usage["summariesMax"], 2);
    EXPECT_EQ(request(kRequest, "bob").status, 201) << "the limit is per user";

    // Midnight itself already belongs to the new day, so alice can request again.
    clock_.set(*parseInstant("2024-03-06T00:00:00Z"));
    EXPECT_EQ(request(kRequest).status, 201);
}

} // namespace
} // namespace lumiquill::server
