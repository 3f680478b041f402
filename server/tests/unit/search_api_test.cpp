// Search and edits through the dispatcher: the answer's shape and pages, what each parameter and body
// field refuses, and another user's highlights and cursors.

#include "api_fixture.h"

namespace lumiquill::server {
namespace {

using nlohmann::json;
using testing::ApiTest;

// The single-element list {"x"} becomes a JSON array, while each pair with a string in front
// becomes a member of the object.
std::string capture(const std::string& content, const std::string& created) {
    return json{{"content", content}, {"createdDate", created}, {"source", "A book"}, {"tags", {"x"}}}.dump();
}

class SearchApiTest : public ApiTest {
protected:
    // EXPECT is used rather than ASSERT because an ASSERT returns without a value, which a
    // function returning a string does not allow. The failed response's body is printed to show
    // the reason.
    std::string add(const std::string& content, const std::string& created,
                    const std::string& user = "alice") {
        const HttpResponse response = call("POST", "/api/v1/highlights", user, capture(content, created));
        EXPECT_EQ(response.status, 201) << response.body;
        return bodyOf(response)["id"];
    }
};

TEST_F(SearchApiTest, ItemsAreTheUsualHighlightWithASnippetAndPagesFollowTheCursor) {
    const std::string first = add("Clean code reads well", "2024-03-05T10:00:00");
    add("Code review finds bugs", "2024-03-05T11:00:00");
    add("Readable code is kind code", "2024-03-05T12:00:00");
    add("code that bob wrote", "2024-03-05T12:00:00", "bob");

    // Three of alice's highlights contain the word and the limit is two, so one is left for a
    // second page. Bob's match must not appear on either.
    const json page = bodyOf(call("GET", "/api/v1/highlights/search?q=code&limit=2"));
    ASSERT_EQ(page["highlights"].size(), 2u) << page;
    ASSERT_TRUE(page["nextCursor"].is_string()) << page;
    const json item = page["highlights"][0];
    for (const char* field :
         {"id", "content", "createdDate", "source", "comment", "categories", "processed", "tags"}) {
        EXPECT_TRUE(item.contains(field)) << field;
    }
    // The passage is far shorter than a snippet may be, so the snippet holds it whole and without
    // dots.
    EXPECT_EQ(item["snippet"]["text"], item["content"]);
    ASSERT_FALSE(item["snippet"]["marks"].empty());

    const std::string cursor = page["nextCursor"];
    const json rest = bodyOf(call("GET", "/api/v1/highlights/search?q=code&limit=2&cursor=" + cursor));
    ASSERT_EQ(rest["highlights"].size(), 1u) << rest;
    EXPECT_EQ(rest["highlights"][0]["id"], first);
    EXPECT_TRUE(rest["nextCursor"].is_null());
    // A cursor belongs to the user and the query it was issued for. With another user or another q
    // it is refused with 400 instead of continuing at some unrelated place.
    expectError(call("GET", "/api/v1/highlights/search?q=code&limit=2&cursor=" + cursor, "bob"), 400,
                "cursor");
    expectError(call("GET", "/api/v1/highlights/search?q=other&limit=2&cursor=" + cursor), 400, "cursor");

    // Without q the search lists the user's whole library, and with no words to match there is
    // nothing to mark.
    const json everything = bodyOf(call("GET", "/api/v1/highlights/search"));
    ASSERT_EQ(everything["highlights"].size(), 3u) << everything;
    EXPECT_EQ(everything["highlights"][0]["content"], "Readable code is kind code") << "newest first";
    EXPECT_TRUE(everything["highlights"][0]["snippet"]["marks"].empty());
}

// Here target is the query string; the edit test below uses the same type with a request body in
// it. An empty mentions is for errors that need not name a field.
struct BadSearch {
    std::string target;
    std::string mentions;
};

TEST_F(SearchApiTest, BadParametersAre400NamingThem) {
    const BadSearch cases[] = {
        {"q=" + std::string(513, 'a'), "512"},
        {"limit=0", "limit"},
        {"limit=101", "limit"},
        {"limit=5x", "limit"},
        {"tz=Mars/Olympus", "tz"},
        {"cursor=zz", "cursor"},
        {"cursor=" + std::string(40, '0'), "cursor"},
    };
    for (const BadSearch& c : cases) {
        expectError(call("GET", "/api/v1/highlights/search?" + c.target), 400, c.mentions);
    }
    // These are the largest accepted values, next to the refused ones above: 512 characters
    // against 513, and a limit of 100 against 101. The call with an empty user gets 401.
    EXPECT_EQ(call("GET", "/api/v1/highlights/search?q=" + std::string(512, 'a')).status, 200);
    EXPECT_EQ(call("GET", "/api/v1/highlights/search?q=a&limit=100&tz=Pacific/Auckland").status, 200);
    EXPECT_EQ(call("GET", "/api/v1/highlights/search", "").status, 401);
}

TEST_F(SearchApiTest, TheDaysOfAfterAndBeforeAreTheUsersOwn) {
    // Berlin is an hour ahead of UTC in March, so 23:30 on the 5th is 00:30 on the 6th there. The
    // expectations also fix the edges: after includes the named day and before excludes it.
    add("late evening note", "2024-03-05T23:30:00"); // 2024-03-06 in Berlin
    auto count = [&](const std::string& target) {
        return bodyOf(call("GET", "/api/v1/highlights/search?" + target))["highlights"].size();
    };
    EXPECT_EQ(count("q=after:2024-03-06"), 0u);
    EXPECT_EQ(count("q=after:2024-03-06&tz=Europe/Berlin"), 1u);
    EXPECT_EQ(count("q=before:2024-03-06&tz=Europe/Berlin"), 0u);
}

TEST_F(SearchApiTest, EditReplacesTheNamedFieldsAndAssignsCategoriesAgain) {
    const std::string id = add("A quiet morning", "2024-03-05T10:00:00");
    // Source and tags are not named in the body and so must stay as they are. The categories
    // follow from the new content, and the later GET has to give exactly what the edit answered.
    const HttpResponse edited = call("PATCH", "/api/v1/highlights/" + id, "alice",
                                     json{{"content", "Clean code is quiet"}, {"comment", "mine"}}.dump());
    ASSERT_EQ(edited.status, 200) << edited.body;
    const json body = bodyOf(edited);
    EXPECT_EQ(body["content"], "Clean code is quiet");
    EXPECT_EQ(body["comment"], "mine");
    EXPECT_EQ(body["source"], "A book");
    EXPECT_EQ(body["categories"], (json{"DEVELOPMENT_CODING", "OUTCOMES"}));
    EXPECT_EQ(bodyOf(call("GET", "/api/v1/highlights/" + id)), body);

    // Null empties the source and an empty array empties the tags, which differs from leaving the
    // field out.
    const json cleared = bodyOf(call("PATCH", "/api/v1/highlights/" + id, "alice",
                                     json{{"source", nullptr}, {"tags", json::array()}}.dump()));
    EXPECT_TRUE(cleared["source"].is_null());
    EXPECT_EQ(cleared["tags"], json::array());
    EXPECT_EQ(cleared["categories"], body["categories"]) << "the content did not change";
    // The word is in both the old and the new text, so exactly one hit shows that the edit
    // replaced the highlight and did not add a second.
    EXPECT_EQ(bodyOf(call("GET", "/api/v1/highlights/search?q=quiet"))["highlights"].size(), 1u);

    // Another user's highlight answers 404 just like an id that does not exist, so the status does
    // not reveal that it is there.
    expectError(call("PATCH", "/api/v1/highlights/" + id, "bob", json{{"comment", "x"}}.dump()), 404);
    expectError(call("PATCH", "/api/v1/highlights/no-such-id", "alice", json{{"comment", "x"}}.dump()), 404);
}

TEST_F(SearchApiTest, BadEditBodiesAre400NamingTheField) {
    const std::string id = add("A quiet morning", "2024-03-05T10:00:00");
    // Content may be neither null nor only white space, although null is allowed for the source.
    // The NUL case needs the explicit length 3, since a string built from the bare literal would
    // end after "a". A body without a known field has to get an error that mentions content.
    const BadSearch cases[] = {
        {json{{"content", 5}}.dump(), "content"},
        {json{{"content", " \n "}}.dump(), "content"},
        {json{{"content", nullptr}}.dump(), "content"},
        {json{{"source", 3}}.dump(), "source"},
        {json{{"comment", json::array()}}.dump(), "comment"},
        {json{{"tags", "x"}}.dump(), "tags"},
        {json{{"tags", {1, 2}}}.dump(), "tags"},
        {json{{"comment", std::string("a\0b", 3)}}.dump(), "comment"},
        {json{{"colour", "red"}}.dump(), "content"},
        {"{}", "content"},
        {"[1]", ""},
        {"not json", ""},
    };
    for (const BadSearch& c : cases) {
        expectError(call("PATCH", "/api/v1/highlights/" + id, "alice", c.target), 400, c.mentions);
    }
    // None of the refused edits may have left a partial change behind.
    EXPECT_EQ(bodyOf(call("GET", "/api/v1/highlights/" + id))["content"], "A quiet morning");
}

} // namespace
} // namespace lumiquill::server
