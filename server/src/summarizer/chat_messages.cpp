/*
 * Builds what is sent to a chat-completions endpoint and reads the summary text out of the reply,
 * with no network access of its own. A caller posts the JSON from chatRequestBody to the address
 * from chatCompletionsUrl and hands the reply body to chatAnswerContent. The functions share no
 * state, and each works from its arguments alone.
 */
#include "summarizer/chat_messages.h"

#include "summarizer/summary_shapes.h"
#include "summarizer/summary_wording.h"

namespace lumiquill::server {
namespace {

constexpr std::string_view kEndpointPath = "/chat/completions";

// The [id] form asked for here is the one userPrompt writes before each highlight, so the two must
// change together.
constexpr std::string_view kSystemPrompt =
    "You summarise a person's saved highlights. Answer in GitHub Flavored Markdown only, without a title. "
    "Use only what the highlights say, and cite the highlight each point comes from by its id in square "
    "brackets, like [id].";

std::string userPrompt(const SummaryRequest& request, const std::vector<const SummaryHighlight*>& sent) {
    const SummaryShape& shape = shapeFor(request.summarizationType);
    std::string prompt =
        "Summary type: " + std::string(shape.code) + " (focus on " + std::string(shape.noun) +
        "). Period: " + periodPhrase(request.startDate, request.endDate) + ".\nHighlights:\n";
    for (const SummaryHighlight* h : sent) {
        prompt += "[" + h->id + "] " + excerpt(h->content, kMaxHighlightBytesSent);
        if (h->source && !h->source->empty()) {
            prompt += " (source: " + excerpt(*h->source, kMaxHighlightBytesSent) + ")";
        }
        prompt += '\n';
    }
    return prompt;
}

} // namespace

std::string chatCompletionsUrl(std::string_view configuredUrl) {
    if (configuredUrl.ends_with(kEndpointPath)) {
        return std::string(configuredUrl);
    }
    while (configuredUrl.ends_with('/')) {
        configuredUrl.remove_suffix(1);
    }
    return std::string(configuredUrl) + std::string(kEndpointPath);
}

nlohmann::json chatRequestBody(const SummaryRequest& request,
                               const std::vector<const SummaryHighlight*>& sent, const std::string& model) {
    return {
        {"model", model},
        {"messages", nlohmann::json::array({{{"role", "system"}, {"content", kSystemPrompt}},
                                            {{"role", "user"}, {"content", userPrompt(request, sent)}}})}};
}

std::optional<std::string> chatAnswerContent(std::string_view responseBody) {
    // With exceptions off, malformed JSON yields a discarded value, which the next check turns
    // into nullopt.
    const auto answer = nlohmann::json::parse(responseBody, nullptr, /*allow_exceptions=*/false);
    const nlohmann::json::json_pointer path("/choices/0/message/content");
    if (answer.is_discarded() || !answer.is_object() || !answer.contains(path)) {
        return std::nullopt;
    }
    const auto& content = answer.at(path);
    // A null content or one of white space alone counts as no answer, so the caller can fall back
    // instead of storing a blank summary.
    if (!content.is_string() ||
        content.get_ref<const std::string&>().find_first_not_of(" \t\r\n") == std::string::npos) {
        return std::nullopt;
    }
    return content.get<std::string>();
}

} // namespace lumiquill::server
