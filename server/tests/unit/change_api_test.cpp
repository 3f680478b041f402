// The change feed through the dispatcher: the answer's shape beside the highlight's own route, pages
// that follow the cursor, the cursor bound to its user, what each parameter refuses, and the 410 once
// the deletions behind a cursor are forgotten.

#include "api_fixture.h"

namespace lumiquill::server::testing {
namespace {

using nlohmann::json;

// Date and source are fixed, so captures differ only in their content. Building the body through
// json also escapes quotes or backslashes in it.
std::string captureBody(const std::string& content) {
    return json{{"content", content}, {"createdDate", "2024-03-05T10:00:00"}, {"source", "A book"}}.dump();
}

class ChangeApiTest : public ApiTest {
protected:
    // Returns the new highlight's id for later calls. The status check does not stop the test:
    // after a refusal the conversion to a string still runs, and throws if the answer has no id.
    std::string add(const std::string& content, const std::string& user = "alice") {
        const HttpResponse response = call("POST", "/api/v1/highlights", user, captureBody(content));
        EXPECT_EQ(response.status, 201) << response.body;
        return bodyOf(response)["id"];
    }
    // Reads one page. The question mark is added only when there is a query, so the default call
    // also covers the route with no parameters at all.
    json changes(const std::string& query = "", const std::string& user = "alice") {
        const HttpResponse response =
            call("GET", "/api/v1/highlights/changes" + (query.empty() ? "" : "?" + query), user);
        EXPECT_EQ(response.status, 200) << response.body;
        return bodyOf(response);
    }
};

TEST_F(ChangeApiTest, ChangesCarryTheHighlightAsItsOwnRouteAnswersIt) {
    const json empty = changes();
    EXPECT_EQ(empty["changes"], json::array());
    ASSERT_TRUE(empty["cursor"].is_string());
    EXPECT_EQ(empty["more"], false);
    // Taken before the first write, so a later read from here must show everything that follows,
    // the deletion included.
    const std::string start = empty["cursor"];
    EXPECT_EQ(changes("since=" + start)["cursor"], start) << "an empty page leaves the cursor as it was";

    const std::string kept = add("Clean code reads well");
    const std::string gone = add("A passing thought");
    // The edit comes after both captures and the deletion after the edit. Four writes thus leave
    // two changes, kept before gone, each highlight standing at its latest write.
    ASSERT_EQ(call("PATCH", "/api/v1/highlights/" + kept, "alice", R"({"comment":"mine"})").status, 200);
    ASSERT_EQ(call("DELETE", "/api/v1/highlights/" + gone).status, 204);

    const HttpResponse answer = call("GET", "/api/v1/highlights/changes?since=" + start);
    ASSERT_EQ(answer.status, 200) << answer.body;
    // Plain json sorts its keys, and these three names are already in alphabetical order, so it
    // would hide a different order from the server. ordered_json keeps them as they were sent.
    const auto inServerOrder = nlohmann::ordered_json::parse(answer.body);
    std::vector<std::string> keys;
    for (const auto& item : inServerOrder.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"changes", "cursor", "more"}));
    const json page = bodyOf(answer);
    ASSERT_EQ(page["changes"].size(), 2u) << page;
    // Compares the whole object, so an additional field fails as well as a missing one. The
    // expected highlight is fetched after the edit, which makes both sides show the same state.
    EXPECT_EQ(page["changes"][0], (json{{"id", kept},
                                        {"deleted", false},
                                        {"highlight", bodyOf(call("GET", "/api/v1/highlights/" + kept))}}));
    EXPECT_EQ(page["changes"][0]["highlight"]["comment"], "mine");
    // A deletion carries only its id and the flag; a highlight key, even a null one, would break
    // the equality.
    EXPECT_EQ(page["changes"][1], (json{{"id", gone}, {"deleted", true}}));
    EXPECT_EQ(page["more"], false);
    EXPECT_NE(page["cursor"], start);

    const json fromNothing = changes();
    ASSERT_EQ(fromNothing["changes"].size(), 1u) << "a walk from nothing holds no deletions";
    EXPECT_EQ(fromNothing["changes"][0]["id"], kept);
}

TEST_F(ChangeApiTest, PagesFollowTheCursorUntilNoMoreFollow) {
    const std::string start = changes()["cursor"];
    // A braced list evaluates its elements from left to right, so the captures are stored in the
    // order of the vector.
    std::vector<std::string> added = {add("one"), add("two"), add("three")};
    std::vector<std::string> walked;
    std::string cursor = start;
    // Three changes at two a page make two pages: the first holds one and two and says more, the
    // second holds three and ends the walk. The loop has no other bound than the server's own
    // more.
    for (int pages = 1;; ++pages) {
        const json page = changes("limit=2&since=" + cursor);
        for (const auto& change : page["changes"]) {
            walked.push_back(change["id"]);
        }
        cursor = page["cursor"];
        EXPECT_EQ(page["more"], pages == 1) << page;
        if (!page["more"]) {
            break;
        }
    }
    EXPECT_EQ(walked, added);
    // The cursor of the last page stays usable after the walk has ended and simply finds nothing
    // new.
    EXPECT_EQ(changes("since=" + cursor)["changes"], json::array());
}

TEST_F(ChangeApiTest, BadParametersAre400NamingThem) {
    // Both cursors come from the same route and differ in their user, so bob's is refused for
    // whose it is and not for its form.
    const std::string aliceCursor = changes()["cursor"];
    const std::string bobCursor = changes("", "bob")["cursor"];
    // Both texts contain the word searched for. With a limit of one the search has a second page,
    // and so a cursor to try on the wrong route.
    add("Clean code reads well");
    add("Code review finds bugs");
    const json search = bodyOf(call("GET", "/api/v1/highlights/search?q=code&limit=1"));
    ASSERT_TRUE(search["nextCursor"].is_string()) << search;
    const std::string searchCursor = search["nextCursor"];
    // Each case pairs a query with the parameter its error must name. 1001 is one past the largest
    // limit, and 5x shows that a number followed by other text is refused, not read as 5. An empty
    // value is an error too, not the same as leaving the parameter out. The last case is a real
    // cursor short of its final two characters.
    const std::pair<std::string, std::string> cases[] = {
        {"limit=0", "limit"},
        {"limit=1001", "limit"},
        {"limit=-1", "limit"},
        {"limit=5x", "limit"},
        {"limit=", "limit"},
        {"since=zz", "since"},
        {"since=", "since"},
        {"since=" + std::string(40, '0'), "since"},
        {"since=" + bobCursor, "since"},
        {"since=" + searchCursor, "since"},
        {"since=" + aliceCursor.substr(0, aliceCursor.size() - 2), "since"},
    };
    for (const auto& [query, mentions] : cases) {
        SCOPED_TRACE(query);
        const HttpResponse response = call("GET", "/api/v1/highlights/changes?" + query);
        expectError(response, 400, mentions);
        EXPECT_EQ(bodyOf(response)["error"]["code"], "invalid_field");
    }
    // The accepted side of the bound: 1000 passes, and alice's cursor, older than both captures,
    // finds the two of them.
    EXPECT_EQ(changes("limit=1000&since=" + aliceCursor)["changes"].size(), 2u);
    EXPECT_EQ(changes("limit=1")["more"], true);
    // The cursor is a good one here, so the 401 comes from the empty user alone.
    expectError(call("GET", "/api/v1/highlights/changes?since=" + aliceCursor, ""), 401);
}

// A cursor behind a deletion that was forgotten (90 days on) is a 410 telling the client to begin again;
// the walk from the beginning goes on.
TEST_F(ChangeApiTest, ACursorBehindAForgottenDeletionIsGone) {
    const std::string start = changes()["cursor"];
    const std::string first = add("first");
    ASSERT_EQ(call("DELETE", "/api/v1/highlights/" + first).status, 204);
    // Stands just past the first deletion, while start stands before it. The two cursors differ in
    // whether their walk still needs that deletion once it is forgotten.
    const std::string seen = changes("since=" + start)["cursor"];

    // 91 days are 7,862,400,000 milliseconds, more than a 32-bit int holds, so the product has to
    // be computed as long long.
    clock_.set(clock_.now() + 91LL * 86'400'000);
    const std::string second = add("second");
    // The store's tests show old deletions being dropped when a later one is made, so this second
    // deletion matters as much as the moved clock.
    ASSERT_EQ(call("DELETE", "/api/v1/highlights/" + second).status, 204);
    const HttpResponse expired = call("GET", "/api/v1/highlights/changes?since=" + start);
    expectError(expired, 410, "beginning");
    EXPECT_EQ(bodyOf(expired)["error"]["code"], "cursor_expired");
    EXPECT_EQ(bodyOf(expired)["error"]["type"], "invalid_request_error");

    const json fromSeen = changes("since=" + seen);
    ASSERT_EQ(fromSeen["changes"].size(), 1u) << "a cursor past the forgotten deletion goes on";
    // The second highlight was captured and deleted after this cursor, and comes once, as a
    // deletion.
    EXPECT_EQ(fromSeen["changes"][0], (json{{"id", second}, {"deleted", true}}));
    const json again = changes();
    EXPECT_EQ(again["changes"], json::array());
    // Both highlights are gone, so the new walk starts empty, yet its cursor works at once: the
    // forgotten deletion lies before its beginning.
    EXPECT_EQ(changes("since=" + again["cursor"].get<std::string>())["changes"], json::array());
}

} // namespace
} // namespace lumiquill::server::testing
