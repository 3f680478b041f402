/*
 * Gets a summary from a chat endpoint and replaces it with the extractive one when no usable
 * answer comes back. generate narrows and caps the highlights, posts them, then checks in turn for
 * a reply, its status and its text. Settings and key are set at construction and only read
 * afterwards.
 */
#include "summarizer/chat_summarizer.h"

#include "summarizer/chat_messages.h"
#include "summarizer/extractive_summarizer.h"
#include "summarizer/http_post.h"

#include <cstdio>
#include <cstdlib>

namespace lumiquill::server {
namespace {

std::string apiKeyFromEnvironment() {
    const char* key = std::getenv(kSummarizerApiKeyVariable);
    // getenv gives null for an unset variable, and a std::string must not be built from null.
    return key ? key : "";
}

GeneratedSummary fallBack(const SummaryRequest& request, const char* reason) {
    std::fprintf(stderr, "summarizer: %s; using the extractive summary\n", reason);
    // Works from the whole request, so the cap on highlights sent does not apply to the fallback.
    return summarizeExtractively(request);
}

} // namespace

ChatSummarizer::ChatSummarizer(ChatSummarizerSettings settings)
    : settings_(std::move(settings))
    , apiKey_(apiKeyFromEnvironment()) {}

GeneratedSummary ChatSummarizer::generate(const SummaryRequest& request) const {
    auto sent = highlightsInScope(request);
    if (sent.empty()) {
        return summarizeExtractively(request); // nothing to ask about: the honest "no highlights" text
    }
    if (sent.size() > kMaxHighlightsSent) {
        sent.resize(kMaxHighlightsSent);
    }
    const std::string body = chatRequestBody(request, sent, settings_.model).dump();
    const auto answer = postJson(chatCompletionsUrl(settings_.url), body, apiKey_, settings_.timeout);
    if (!answer) {
        return fallBack(request, "the chat endpoint gave no answer");
    }
    if (answer->status < 200 || answer->status > 299) {
        return fallBack(request, ("the chat endpoint answered " + std::to_string(answer->status)).c_str());
    }
    auto content = chatAnswerContent(answer->body);
    if (!content) {
        return fallBack(request, "the chat answer held no summary text");
    }
    GeneratedSummary summary{summaryTitleFor(request), std::move(*content), {}};
    // Lists each highlight that was sent, whether or not the answer cites it; the text is not
    // searched for ids.
    for (const SummaryHighlight* h : sent) {
        summary.usedHighlightIds.push_back(h->id);
    }
    return summary;
}

} // namespace lumiquill::server
