#pragma once
// The REST API through the dispatcher, with a fake session verifier, a fixed clock and a real SQLite
// store in a temporary folder. Calls are "Bearer user:<id>" requests; the query is split on '&'
// without percent-decoding.

#include "api/routes.h"
#include "fake_session_verifier.h"
#include "http/dispatcher.h"
#include "store/sqlite_store.h"
#include "temp_dir.h"
#include "util/date_time.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>

namespace lumiquill::server::testing {

// Tags any text that mentions "code" as technology, so totals have something to count.
class KeywordCategorizer final : public Categorizer {
public:
    std::vector<Category> categorize(std::string_view text) const override {
        if (text.find("code") != std::string_view::npos) {
            return {{"DEVELOPMENT_CODING", "technology"}, {"OUTCOMES", "productivity"}};
        }
        return {};
    }
};

class ApiTest : public ::testing::Test {
protected:
    ApiTest()
        : dispatcher_(std::make_shared<FakeSessionVerifier>()) {
        registerApiRoutes(dispatcher_,
                          {store_, categorizer_, clock_, {3, 2, 6, 1 << 20}, [this] { ++summaryRequests_; }});
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }

    HttpResponse call(const std::string& method, const std::string& target, const std::string& user = "alice",
                      const std::string& body = {}) {
        HttpRequest request;
        request.method = method;
        const auto question = target.find('?');
        request.path = target.substr(0, question);
        if (question != std::string::npos) {
            std::stringstream query(target.substr(question + 1));
            for (std::string pair; std::getline(query, pair, '&');) {
                const auto equals = pair.find('=');
                request.query.emplace(pair.substr(0, equals), pair.substr(equals + 1));
            }
        }
        if (!user.empty()) {
            request.headers["authorization"] = "Bearer user:" + user;
        }
        request.body = body;
        return dispatcher_.dispatch(request);
    }

    static nlohmann::json bodyOf(const HttpResponse& response) {
        return nlohmann::json::parse(response.body);
    }

    static void expectError(const HttpResponse& response, int status, const std::string& mentions = {}) {
        EXPECT_EQ(response.status, status) << response.body;
        const nlohmann::json body = bodyOf(response);
        ASSERT_TRUE(body.contains("error")) << response.body;
        EXPECT_TRUE(body["error"]["message"].is_string());
        EXPECT_TRUE(body["error"]["type"].is_string());
        EXPECT_TRUE(body["error"]["code"].is_string());
        EXPECT_NE(body["error"]["message"].get<std::string>().find(mentions), std::string::npos)
            << response.body;
    }

    TempDir dir_;
    SqliteStore store_{(dir_.path() / "api.db").string()};
    KeywordCategorizer categorizer_;
    FixedClock clock_{*parseInstant("2024-03-05T12:00:00Z")};
    Dispatcher dispatcher_;
    int summaryRequests_ = 0; // times the routes woke the worker
};

} // namespace lumiquill::server::testing
