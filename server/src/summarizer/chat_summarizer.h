#pragma once
// The optional generator: asks an OpenAI-compatible chat-completions endpoint for the summary and falls
// back to the extractive summary on any failure (no answer, time-out, non-2xx status, unreadable or
// empty content). The API key comes from LUMIQUILL_SUMMARIZER_API_KEY and is never logged.

#include "summarizer/summary_types.h"

#include <chrono>
#include <string>

namespace lumiquill::server {

inline constexpr const char* kSummarizerApiKeyVariable = "LUMIQUILL_SUMMARIZER_API_KEY";

struct ChatSummarizerSettings {
    std::string url; // base URL ("http://host/v1") or the full chat-completions URL
    std::string model;
    std::chrono::milliseconds timeout{std::chrono::seconds(30)};
};

class ChatSummarizer : public SummaryGenerator {
public:
    // Reads the API key from the environment once, here.
    explicit ChatSummarizer(ChatSummarizerSettings settings);

    GeneratedSummary generate(const SummaryRequest& request) const override;

private:
    ChatSummarizerSettings settings_;
    std::string apiKey_;
};

} // namespace lumiquill::server
