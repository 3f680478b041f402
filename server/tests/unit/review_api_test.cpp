// The Daily Review through the dispatcher: the day's review in the user's zone, the same all day,
// the answers and their errors.

#include "api_fixture.h"

#include <set>

namespace lumiquill::server::testing {
namespace {

class ReviewApiTest : public ApiTest {
protected:
    // Stored straight, past the fixture's small daily allowance.
    std::string capture(const std::string& content, const std::string& created,
                        const std::string& user = "alice") {
        // The date is passed on as the test wrote it. Most tests leave out the zone and rely on
        // the local one, as with 2024-03-01T08:00:00.
        NewHighlight h;
        h.content = content;
        h.createdAt = *parseInstant(created);
        h.source = "A Book";
        return store_.insertHighlight(user, h, {"2024-03-05", -1}).highlight->id;
    }

    // Keeps the order of the review, so comparing two results also checks that the highlights did
    // not change places.
    std::vector<std::string> ids(const nlohmann::json& review) {
        std::vector<std::string> out;
        for (const auto& h : review["highlights"]) {
            out.push_back(h["id"]);
        }
        return out;
    }

    // Posts as alice whoever owns the highlight, which lets a test try another user's id.
    HttpResponse answer(const std::string& id, const std::string& body, const std::string& query = "") {
        return call("POST", "/api/v1/review/" + id + query, "alice", body);
    }
};

TEST_F(ReviewApiTest, TheDaysReviewIsChosenOnceAndHoldsOnlyEarlierHighlights) {
    std::set<std::string> earlier;
    // i % 3 + 1 spreads the seven passages over the 1st, 2nd and 3rd of March, all before the
    // review's day. Seven is more than the five a review holds, so a real choice has to be made.
    for (int i = 0; i < 7; ++i) {
        earlier.insert(
            capture("passage " + std::to_string(i), "2024-03-0" + std::to_string(i % 3 + 1) + "T08:00:00"));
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

    // By its date this highlight would qualify for the review. The unchanged ids below therefore
    // show that the day's choice is stored and not made again on each request.
    capture("imported later, dated earlier", "2024-03-01T07:00:00");
    clock_.set(*parseInstant("2024-03-05T23:30:00Z"));
    EXPECT_EQ(ids(bodyOf(call("GET", "/api/v1/review?tz=UTC"))), ids(first)) << "the same all day";
    // At 23:30 UTC on the 5th it is already 12:30 on the 6th in Auckland, so the same instant
    // belongs to another review day there.
    EXPECT_EQ(bodyOf(call("GET", "/api/v1/review?tz=Pacific/Auckland"))["date"], "2024-03-06");
    EXPECT_TRUE(bodyOf(call("GET", "/api/v1/review", "bob"))["highlights"].empty()) << "bob has none";
}

TEST_F(ReviewApiTest, AnswersAreDoneAndTheFavouriteShowsOnTheHighlight) {
    capture("one", "2024-03-01T08:00:00");
    capture("two", "2024-03-02T08:00:00");
    const std::vector<std::string> review = ids(bodyOf(call("GET", "/api/v1/review")));
    ASSERT_EQ(review.size(), 2u);
    // Reads both days together, because the test does not assume which of the two highlights comes
    // second in the review.
    const auto dayLists = [&] {
        return call("GET", "/api/v1/highlights?date=2024-03-01").body +
               call("GET", "/api/v1/highlights?date=2024-03-02").body;
    };
    // This first read matters beyond its check: it lets a kept copy of the lists form, which the
    // favourite must then replace.
    EXPECT_EQ(dayLists().find("\"favourite\":true"), std::string::npos) << "read, and kept, before";
    nlohmann::json after = bodyOf(answer(review[1], R"({"action":"favourite"})"));
    EXPECT_EQ(after["done"], nlohmann::json::array({review[1]}));
    EXPECT_EQ(after["highlights"][1]["favourite"], true);
    EXPECT_EQ(bodyOf(call("GET", "/api/v1/highlights/" + review[1]))["favourite"], true);
    after = bodyOf(answer(review[0], R"({"action":"discard"})"));
    // The done list follows the order of the answers, not of the review: the second highlight was
    // answered first.
    EXPECT_EQ(after["done"], nlohmann::json::array({review[1], review[0]}));
    EXPECT_EQ(ids(after), review) << "a discarded highlight stays in the day's review";
    const std::string body = dayLists();
    EXPECT_NE(body.find("\"favourite\":true"), std::string::npos)
        << "the kept day lists follow the flag: " << body;
}

// The export carries the favourite flag on the highlight and every review state; deleting the account
// leaves no review behind.
TEST_F(ReviewApiTest, ExportAndAccountDeletionCarryTheReviewState) {
    const std::string id = capture("one", "2024-03-01T08:00:00");
    // Two answers to one highlight. The export below must still show soon as the last answer with
    // one repeat, so marking a favourite does not count as a repeat or move the due day.
    ASSERT_EQ(answer(id, R"({"action":"soon"})").status, 200);
    ASSERT_EQ(answer(id, R"({"action":"favourite"})").status, 200);
    HttpResponse exported = call("GET", "/api/v1/export");
    ASSERT_TRUE(exported.producer);
    std::string text;
    // The export arrives in pieces, and the producer returns an empty optional after the last one.
    // Only the joined text is valid JSON.
    while (const auto piece = exported.producer()) {
        text += *piece;
    }
    // Replacing the response destroys its producer, and with it whatever the producer holds,
    // before the account is deleted.
    exported = HttpResponse{};
    const nlohmann::json document = nlohmann::json::parse(text);
    EXPECT_EQ(document["highlights"][0]["favourite"], true);
    // Answered on 5 March, soon makes the highlight due seven days later, on the 12th. The id is
    // spliced in because it is known only at run time.
    EXPECT_EQ(document["review"]["states"],
              nlohmann::json::parse(R"([{"highlightId":")" + id +
                                    R"(","lastAnswer":"soon","repeats":1,"lastShownDay":"2024-03-05",)"
                                    R"("dueDay":"2024-03-12","discarded":false}])"));

    // Any 2xx status will do. The store is then asked directly, since a request could create a
    // fresh review.
    ASSERT_EQ(call("DELETE", "/api/v1/account").status / 100, 2);
    EXPECT_TRUE(store_.reviewStates("alice").empty());
    EXPECT_TRUE(store_.reviewChoice("alice", "2024-03-05").empty());
}

TEST_F(ReviewApiTest, AnswerErrorsNameWhatIsWrong) {
    const std::string id = capture("one", "2024-03-01T08:00:00");
    const std::string bobs = capture("bob's", "2024-03-01T08:00:00", "bob");
    expectError(answer("no-such-id", R"({"action":"soon"})"), 404);
    // Another user's highlight gets the same 404 as an id that does not exist, so the answer does
    // not reveal that it does.
    expectError(answer(bobs, R"({"action":"soon"})"), 404);
    expectError(answer(id, R"({"action":"tomorrow"})"), 400, "tomorrow");
    // A missing action and one of the wrong type are both reported by the field's name, while an
    // unknown value is reported by the value itself.
    expectError(answer(id, R"({"verdict":"soon"})"), 400, "action");
    expectError(answer(id, R"({"action":7})"), 400, "action");
    expectError(answer(id, "not json"), 400);
    // The answer itself is valid, so only the zone can be the cause of the refusal.
    expectError(answer(id, R"({"action":"soon"})", "?tz=Mars/Olympus"), 400, "Mars/Olympus");
    expectError(call("GET", "/api/v1/review?tz=Mars/Olympus"), 400, "tz");
    expectError(call("GET", "/api/v1/review", ""), 401);
    // After all the refusals the same highlight still takes a valid answer, this time with a real
    // zone in the query.
    EXPECT_EQ(answer(id, R"({"action":"later"})", "?tz=Europe/Berlin").status, 200);
}

} // namespace
} // namespace lumiquill::server::testing
