// Which requests the dispatcher answers on the calling thread (dispatchQuick) and which it leaves to
// the handler pool: a quick route with a token the verifier already knows, never one it would have to
// check in full; and that deny by default holds on both paths.
#include "http/dispatcher.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>

namespace lumiquill::server::testing {
namespace {

// "Bearer ok:<id>" is valid for <id>; tokens in `known` are also valid without a full check.
class KnownTokensVerifier final : public SessionVerifier {
public:
    // Taking substr from position 0 is fine for a header shorter than the prefix; the comparison
    // then simply fails. What follows the prefix becomes the user id unchecked, so "Bearer
    // ok:alice" is alice.
    std::optional<Principal> verify(std::string_view header) const override {
        constexpr std::string_view prefix = "Bearer ok:";
        if (header.substr(0, prefix.size()) != prefix) {
            return std::nullopt;
        }
        return Principal{std::string(header.substr(prefix.size())), {}};
    }
    // Looks the header up first and calls verify only for a listed one, so a valid but unlisted
    // token gives nullopt here, just as a forged one does. That is the case in which the
    // dispatcher must leave a request to the pool.
    std::optional<Principal> verifyKnown(std::string_view header) const override {
        return known.contains(std::string(header)) ? verify(header) : std::nullopt;
    }
    // Holds whole header values, "Bearer " included, not bare tokens or user ids.
    std::set<std::string> known;
};

class DispatcherTest : public ::testing::Test {
protected:
    // Registers a quick and a slow route on each of two paths. The routes added without a
    // HandlerCost are the ones the tests expect to be left to the pool. The item handler echoes
    // the user id and the path parameter, so a body such as "alice/7" proves that both reached it.
    DispatcherTest() {
        dispatcher_.addPublic("GET", "/health", HandlerCost::Quick, [](const HttpRequest&) {
            return HttpResponse{200, "text/plain", "ok", {}};
        });
        dispatcher_.addPublic("POST", "/health", [](const HttpRequest&) { return HttpResponse{}; });
        dispatcher_.addAuthed(
            "GET", "/items/:id", HandlerCost::Quick, [](const HttpRequest& request, const Principal& user) {
                return HttpResponse{200, "text/plain", user.userId + "/" + request.pathParams.at("id"), {}};
            });
        dispatcher_.addAuthed("DELETE", "/items/:id", [](const HttpRequest&, const Principal&) {
            return HttpResponse{204, "", "", {}};
        });
    }

    // An empty authorization leaves the header out altogether, which makes the request anonymous
    // rather than one with a blank header. The header name is stored in lower case.
    static HttpRequest request(const std::string& method, const std::string& path,
                               const std::string& authorization = {}) {
        HttpRequest r;
        r.method = method;
        r.path = path;
        if (!authorization.empty()) {
            r.headers["authorization"] = authorization;
        }
        return r;
    }

    // Must be declared before dispatcher_, since members are initialised in declaration order and
    // the dispatcher takes this pointer. Sharing it lets a test add known tokens after the routes
    // are set up.
    std::shared_ptr<KnownTokensVerifier> verifier_ = std::make_shared<KnownTokensVerifier>();
    Dispatcher dispatcher_{verifier_};
};

TEST_F(DispatcherTest, QuickRoutesAnswerAtOnceOthersAreLeftToThePool) {
    verifier_->known.insert("Bearer ok:alice");
    struct Case {
        const char* method;
        const char* path;
        const char* authorization;
        std::optional<int> quickStatus; // nullopt: left to the pool
        const char* body;
    };
    // HEAD is answered by the GET route. An unknown path or a wrong method needs no handler, so
    // 404 and 405 are also given at once; their null body means the text is not compared with a
    // fixed value, only with what the long way returns.
    const Case cases[] = {
        {"GET", "/health", "", 200, "ok"},
        {"HEAD", "/health", "", 200, "ok"},
        {"POST", "/health", "", std::nullopt, ""},                   // a route that may block
        {"GET", "/items/7", "Bearer ok:alice", 200, "alice/7"},      // token known
        {"GET", "/items/7", "Bearer ok:bob", std::nullopt, ""},      // valid, but needs the full check
        {"GET", "/items/7", "Bearer forged", std::nullopt, ""},      // the full check will refuse it
        {"GET", "/items/7", "", std::nullopt, ""},                   //
        {"DELETE", "/items/7", "Bearer ok:alice", std::nullopt, ""}, // known token, slow route
        {"GET", "/nowhere", "", 404, nullptr},
        {"PUT", "/items/7", "Bearer ok:alice", 405, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path + " " + c.authorization);
        // Built afresh for each of the two calls, so nothing the quick path may leave in the
        // request can influence the long one.
        HttpRequest r = request(c.method, c.path, c.authorization);
        const auto answer = dispatcher_.dispatchQuick(r);
        // Ends the test on a mismatch, so past the check below both optionals hold a value.
        ASSERT_EQ(answer.has_value(), c.quickStatus.has_value());
        if (!answer) {
            continue;
        }
        EXPECT_EQ(answer->status, *c.quickStatus);
        if (c.body) {
            EXPECT_EQ(answer->body, c.body);
        }
        // The long way answers the same.
        HttpRequest again = request(c.method, c.path, c.authorization);
        const HttpResponse full = dispatcher_.dispatch(again);
        EXPECT_EQ(full.status, answer->status);
        EXPECT_EQ(full.body, answer->body);
    }
}

// None of these tokens is in the known set, so bob's 200 can come only from the full check.
TEST_F(DispatcherTest, TheLongWayStillChecksEveryToken) {
    HttpRequest forged = request("GET", "/items/7", "Bearer forged");
    EXPECT_EQ(dispatcher_.dispatch(forged).status, 401);
    HttpRequest anonymous = request("GET", "/items/7");
    EXPECT_EQ(dispatcher_.dispatch(anonymous).status, 401);
    HttpRequest valid = request("GET", "/items/7", "Bearer ok:bob");
    const HttpResponse answer = dispatcher_.dispatch(valid);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "bob/7");
}

// The added route matches the same paths under another parameter name, so two GET routes fit
// /items/7 and GET must still be listed once. The request carries no token and yet gets 405, not
// 401: the method is settled before authentication.
TEST_F(DispatcherTest, MethodNotAllowedNamesEachAllowedMethodOnce) {
    dispatcher_.addAuthed("GET", "/items/:other",
                          [](const HttpRequest&, const Principal&) { return HttpResponse{}; });
    HttpRequest r = request("PATCH", "/items/7");
    const auto answer = dispatcher_.dispatchQuick(r);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 405);
    // Checked before indexing, as reading the first element of an empty list would be undefined.
    ASSERT_EQ(answer->headers.size(), 1U);
    EXPECT_EQ(answer->headers[0].first, "Allow");
    EXPECT_EQ(answer->headers[0].second, "DELETE, GET");
}

// Only a route that takes a form has its body decoded, and only once it was matched;
// an authenticated route gets its body as it came, after its token check.
TEST_F(DispatcherTest, OnlyTheRouteRegisteredWithABodyLimitHasOne) {
    // The limit is looked up by method and concrete path alone, without a token or a body, and
    // nullopt means the route has none of its own. 64 << 20 is 67,108,864.
    dispatcher_.addAuthed("POST", "/uploads/:kind", BodyLimit{64 << 20},
                          [](const HttpRequest&, const Principal&) { return HttpResponse{}; });
    EXPECT_EQ(dispatcher_.bodyLimit("POST", "/uploads/csv"), std::size_t{64 << 20});
    EXPECT_EQ(dispatcher_.bodyLimit("GET", "/uploads/csv"), std::nullopt) << "another method";
    EXPECT_EQ(dispatcher_.bodyLimit("POST", "/uploads"), std::nullopt) << "another path";
    EXPECT_EQ(dispatcher_.bodyLimit("POST", "/health"), std::nullopt) << "a route without one";
    auto upload = request("POST", "/uploads/csv", "Bearer ok:alice");
    EXPECT_EQ(dispatcher_.dispatch(upload).status, 200) << "it is an authenticated route like any other";
    auto anonymous = request("POST", "/uploads/csv");
    EXPECT_EQ(dispatcher_.dispatch(anonymous).status, 401);
}

TEST(DispatcherForms, OnlyFormRoutesDecodeTheirBodies) {
    Dispatcher dispatcher(std::make_shared<KnownTokensVerifier>());
    // Answers with the decoded field and the raw body on either side of a bar, so one string shows
    // both whether the form was decoded and what was left of the body.
    dispatcher.addPublicForm("POST", "/form", [](const HttpRequest& request) {
        return HttpResponse{200, "text/plain", request.formValue("a").value_or("-") + "|" + request.body, {}};
    });
    // Reports how many form fields were decoded; a leading 0 shows that the body was left alone.
    dispatcher.addAuthed("POST", "/api", [](const HttpRequest& request, const Principal&) {
        return HttpResponse{200, "text/plain", std::to_string(request.form.size()) + "|" + request.body, {}};
    });
    const auto post = [](const std::string& path, const std::string& type, const std::string& body,
                         const std::string& authorization = {}) {
        HttpRequest r;
        r.method = "POST";
        r.path = path;
        r.headers["content-type"] = type;
        if (!authorization.empty()) {
            r.headers["authorization"] = authorization;
        }
        r.body = body;
        return r;
    };
    const std::string multipart = "--b\r\nContent-Disposition: form-data; name=a\r\n\r\nx\r\n--b--";
    auto form = post("/form", "multipart/form-data; boundary=b", multipart);
    // After multipart decoding the raw body is empty, hence nothing after the bar. The urlencoded
    // form below keeps its body beside the decoded value, in which the plus has become a space.
    EXPECT_EQ(dispatcher.dispatch(form).body, "x|");
    auto encoded = post("/form", "application/x-www-form-urlencoded", "a=y+z");
    EXPECT_EQ(dispatcher.dispatch(encoded).body, "y z|a=y+z");
    auto broken = post("/form", "multipart/form-data; boundary=b", "--b\r\nnever closed");
    // The handler would have answered 200, so this 400 comes from the dispatcher before the
    // handler runs.
    EXPECT_EQ(dispatcher.dispatch(broken).status, 400);

    auto anonymous = post("/api", "multipart/form-data; boundary=b", "--b\r\nnever closed");
    EXPECT_EQ(dispatcher.dispatch(anonymous).status, 401) << "refused before its body is looked at";
    auto signedIn = post("/api", "multipart/form-data; boundary=b", multipart, "Bearer ok:alice");
    EXPECT_EQ(dispatcher.dispatch(signedIn).body, "0|" + multipart) << "never decoded as a form";
}

} // namespace
} // namespace lumiquill::server::testing
