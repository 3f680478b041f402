// The chat-model generator against a fake chat-completions endpoint on a loopback port.

#include "summarizer/chat_messages.h"
#include "summarizer/chat_summarizer.h"
#include "summarizer/extractive_summarizer.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <httplib.h>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

namespace lumiquill::server {
namespace {

using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

// A chat endpoint that answers with `handler` and remembers the last request it saw.
class FakeChatEndpoint {
public:
    explicit FakeChatEndpoint(Handler handler) {
        server_.Post("/v1/chat/completions",
                     [this, handler](const httplib::Request& req, httplib::Response& res) {
                         {
                             std::lock_guard lock(mutex_);
                             lastBody_ = req.body;
                             lastAuthorization_ = req.get_header_value("Authorization");
                         }
                         handler(req, res);
                     });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~FakeChatEndpoint() {
        server_.stop();
        thread_.join();
    }

    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/v1"; }
    std::string lastBody() {
        std::lock_guard lock(mutex_);
        return lastBody_;
    }
    std::string lastAuthorization() {
        std::lock_guard lock(mutex_);
        return lastAuthorization_;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::string lastBody_;
    std::string lastAuthorization_;
};

SummaryRequest sampleRequest() {
    return {{{"h1", "Send the invoice to Dana by Friday.", "Mail", {"TASKS_ACTIONS"}, "2024-03-01"},
             {"h2", "The nightly build failed again.", std::nullopt, {"DEVELOPMENT_CODING"}, "2024-03-02"}},
            "TASKS",
            "2024-03-01",
            "2024-03-02",
            {}};
}

std::string chatAnswer(const std::string& content) {
    return nlohmann::json{{"choices", {{{"message", {{"role", "assistant"}, {"content", content}}}}}}}.dump();
}

class ChatSummarizerTest : public testing::Test {
protected:
    void SetUp() override { setenv(kSummarizerApiKeyVariable, "test-key-123", 1); }
    void TearDown() override { unsetenv(kSummarizerApiKeyVariable); }

    GeneratedSummary generateAgainst(FakeChatEndpoint& endpoint, std::chrono::milliseconds timeout) {
        const ChatSummarizer summarizer({endpoint.baseUrl(), "tiny-model", timeout});
        return summarizer.generate(sampleRequest());
    }
};

TEST_F(ChatSummarizerTest, SendsModelMessagesAndKeyAndUsesTheAnswer) {
    FakeChatEndpoint endpoint([](const httplib::Request&, httplib::Response& res) {
        res.set_content(chatAnswer("- [ ] Send the invoice [h1]"), "application/json");
    });
    const auto summary = generateAgainst(endpoint, std::chrono::seconds(10));

    EXPECT_EQ(summary.markdownText, "- [ ] Send the invoice [h1]");
    EXPECT_EQ(summary.usedHighlightIds, (std::vector<std::string>{"h1", "h2"}));
    EXPECT_EQ(summary.title, summaryTitleFor(sampleRequest()));
    EXPECT_EQ(endpoint.lastAuthorization(), "Bearer test-key-123");

    const auto sent = nlohmann::json::parse(endpoint.lastBody());
    EXPECT_EQ(sent["model"], "tiny-model");
    ASSERT_EQ(sent["messages"].size(), 2u);
    EXPECT_EQ(sent["messages"][0]["role"], "system");
    EXPECT_EQ(sent["messages"][1]["role"], "user");
    const std::string user = sent["messages"][1]["content"];
    EXPECT_NE(user.find("[h1] Send the invoice to Dana by Friday. (source: Mail)"), std::string::npos)
        << user;
    EXPECT_NE(user.find("[h2] The nightly build failed again."), std::string::npos) << user;
}

struct FailureCase {
    const char* name;
    Handler handler;
};

// Every failure gives exactly the extractive summary of the same request.
TEST_F(ChatSummarizerTest, FailuresFallBackToTheExtractiveSummary) {
    const FailureCase cases[]{
        {"server error",
         [](const httplib::Request&, httplib::Response& res) {
             res.status = 500;
             res.set_content(chatAnswer("should not be used"), "application/json");
         }},
        {"malformed body",
         [](const httplib::Request&, httplib::Response& res) {
             res.set_content("{\"choices\": [", "application/json");
         }},
        {"empty content",
         [](const httplib::Request&, httplib::Response& res) {
             res.set_content(chatAnswer("  \n"), "application/json");
         }},
        {"slower than the time-out",
         [](const httplib::Request&, httplib::Response& res) {
             std::this_thread::sleep_for(std::chrono::milliseconds(2500));
             res.set_content(chatAnswer("too late"), "application/json");
         }},
    };
    const GeneratedSummary extractive = summarizeExtractively(sampleRequest());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeChatEndpoint endpoint(c.handler);
        const auto summary = generateAgainst(endpoint, std::chrono::seconds(1));
        EXPECT_EQ(summary.markdownText, extractive.markdownText);
        EXPECT_EQ(summary.usedHighlightIds, extractive.usedHighlightIds);
    }
}

TEST(ChatMessages, EndpointUrlAndAnswerReading) {
    EXPECT_EQ(chatCompletionsUrl("http://h/v1"), "http://h/v1/chat/completions");
    EXPECT_EQ(chatCompletionsUrl("http://h/v1/"), "http://h/v1/chat/completions");
    EXPECT_EQ(chatCompletionsUrl("http://h/x/chat/completions"), "http://h/x/chat/completions");
    EXPECT_EQ(chatAnswerContent(chatAnswer("# Hi")), "# Hi");
    EXPECT_FALSE(chatAnswerContent("[]"));
    EXPECT_FALSE(chatAnswerContent(R"({"choices": []})"));
    EXPECT_FALSE(chatAnswerContent(R"({"choices": [{"message": {"content": 3}}]})"));
}

} // namespace
} // namespace lumiquill::server
