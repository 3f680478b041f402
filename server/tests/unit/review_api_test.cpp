// The Daily Review through the dispatcher: the day's review in the user's zone, the same all day,
// the answers and their errors.

#include "api_fixture.h"

#include <set>

namespace lumiquill::server::testing {
namespace {

class ReviewApiTest : public ApiTest {
protected:
    // Stored straight, past the fixture's small daily allowance.
    std::string capture(const std::string& content, const std::string& created, const std::string& user = "alice") {
        NewHighlight h;
        h.content = content;
        h.createdAt = *parseInstant(created);
        h.source = "A Book";
        return store_.insertHighlight(user, h, {"2024-03-05", -1}).highlight->id;
    }

    std::vector<std::string> ids(const nlohmann::json& review) {
        std::vector<std::string> out;
        for (const auto& h : review["highlights"]) {
            out.push_back(h["id"]);
        }
        return out;
    }

    HttpResponse answer(const std::string& id, const std::string& body, const std::string& query = "") {
        return call("POST", "/api/v1/review/" + id + query, "alice", body);
    }
};

TEST_F(ReviewApiTest, TheDaysReviewIsChosenOnceAndHoldsOnlyEarlierHighlights) {
    std::set<std::string> earlier;
    for (int i = 0; i < 7; ++i) {
        earlier.insert(capture("passage " + std::to_string(i), "2024-03-0" + std::to_string(i % 3 + 1) + "T08:00:00"));
    }
    capture("written today", "2024-03-05T09:00:00");
    const nlohmann::json first = bodyOf(call("GET", "/api/v1/review"));
    EXPECT_EQ(first["date"], "2024-03-05");
    ASSERT_EQ(first["highlights"].size(), 5u) << "the default size";
    for (const std::string& id : ids(first)) {
        EXPECT_TRUE(earlier.contains(id));
    }
    EXPECT_EQ(first["highlights"][0]["favourite"], false);
    EXPECT_EQ(first["done"], nlohmann::json::array());

    capture("imported later, dated earlier", "2024-03-01T07:00:00");
    clock_.set(*parseInstant("2024-03-05T23:30:00Z"));
    EXPECT_EQ(ids(bodyOf(call("GET", "/api/v1/review?tz=UTC"))), ids(first)) << "the same all day";
    EXPECT_EQ(bodyOf(call("GET", "/api/v1/review?tz=Pacific/Auckland"))["date"], "2024-03-06");
    EXPECT_TRUE(bodyOf(call("GET", "/api/v1/review", "bob"))["highlights"].empty()) << "bob has none";
}

TEST_F(ReviewApiTest, AnswersAreDoneAndTheFavouriteShowsOnTheHighlight) {
    capture("one", "2024-03-01T08:00:00");
    capture("two", "2024-03-02T08:00:00");
    const std::vector<std::string> review = ids(bodyOf(call("GET", "/api/v1/review")));
    ASSERT_EQ(review.size(), 2u);
    nlohmann::json after = bodyOf(answer(review[1], R"({"action":"favourite"})"));
    EXPECT_EQ(after["done"], nlohmann::json::array({review[1]}));
    EXPECT_EQ(after["highlights"][1]["favourite"], true);
    EXPECT_EQ(bodyOf(call("GET", "/api/v1/highlights/" + review[1]))["favourite"], true);
    after = bodyOf(answer(review[0], R"({"action":"discard"})"));
    EXPECT_EQ(after["done"], nlohmann::json::array({review[1], review[0]}));
    EXPECT_EQ(ids(after), review) << "a discarded highlight stays in the day's review";
    const std::string body =
        call("GET", "/api/v1/highlights?date=2024-03-01").body + call("GET", "/api/v1/highlights?date=2024-03-02").body;
    EXPECT_NE(body.find("\"favourite\":true"), std::string::npos) << body;
}

TEST_F(ReviewApiTest, AnswerErrorsNameWhatIsWrong) {
    const std::string id = capture("one", "2024-03-01T08:00:00");
    const std::string bobs = capture("bob's", "2024-03-01T08:00:00", "bob");
    expectError(answer("no-such-id", R"({"action":"soon"})"), 404);
    expectError(answer(bobs, R"({"action":"soon"})"), 404);
    expectError(answer(id, R"({"action":"tomorrow"})"), 400, "tomorrow");
    expectError(answer(id, R"({"verdict":"soon"})"), 400, "action");
    expectError(answer(id, R"({"action":7})"), 400, "action");
    expectError(answer(id, "not json"), 400);
    expectError(answer(id, R"({"action":"soon"})", "?tz=Mars/Olympus"), 400, "Mars/Olympus");
    expectError(call("GET", "/api/v1/review?tz=Mars/Olympus"), 400, "tz");
    expectError(call("GET", "/api/v1/review", ""), 401);
    EXPECT_EQ(answer(id, R"({"action":"later"})", "?tz=Europe/Berlin").status, 200);
}

} // namespace
} // namespace lumiquill::server::testing
