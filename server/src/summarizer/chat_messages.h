#pragma once
// The chat-completions exchange: the request body a summary asks for and the Markdown read back.

#include "summarizer/summary_types.h"

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumiquill::server {

// Keeps the prompt small: the first highlights of the period, each cut to a bounded length.
inline constexpr std::size_t kMaxHighlightsSent = 200;
inline constexpr std::size_t kMaxHighlightBytesSent = 1000;

// "{url}/chat/completions", unless the configured URL already names that endpoint.
std::string chatCompletionsUrl(std::string_view configuredUrl);

// {"model", "messages": [system, user]}; the user message lists each highlight with its id.
nlohmann::json chatRequestBody(const SummaryRequest& request,
                               const std::vector<const SummaryHighlight*>& sent, const std::string& model);

// choices[0].message.content when it is a non-empty text; nullopt for anything else.
std::optional<std::string> chatAnswerContent(std::string_view responseBody);

} // namespace lumiquill::server
