/*
 * Turns a summary's scope into its content: reads the user's highlights, builds the generator's
 * request, generates, then matches the ids the generator reports back to the highlights it was
 * given. Nothing is saved here; the content goes back to the caller.
 */
#include "jobs/summary_writer.h"

#include "util/date_time.h"

#include <ctime>
#include <map>

namespace lumiquill::server {
namespace {

// The calendar day in the process's time zone, in which the summary's days were requested.
std::string localDate(UtcMillis instant) {
    const std::time_t seconds = static_cast<std::time_t>(instant / 1000);
    std::tm fields{};
    // localtime_r fills this local struct, not the shared one localtime uses, so threads cannot
    // overwrite each other's result.
    localtime_r(&seconds, &fields);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &fields);
    return text;
}

SummaryRequest requestFor(std::vector<StoredHighlight> highlights, const SummaryScope& scope) {
    SummaryRequest request;
    request.summarizationType = scope.summarizationType;
    request.categories = scope.categories;
    request.startDate = localDate(scope.startAt);
    request.endDate = localDate(scope.endAt);
    // The store lists newest first; the generator reads oldest first.
    for (auto it = highlights.rbegin(); it != highlights.rend(); ++it) {
        request.highlights.push_back(
            {it->id, it->content, it->source, it->categories, formatInstant(it->createdAt)});
    }
    return request;
}

} // namespace

SummaryContent writeSummary(Store& store, const SummaryGenerator& generator, const std::string& userId,
                            const SummaryScope& scope) {
    const SummaryRequest request =
        requestFor(store.highlightsCreatedIn(userId, {scope.startAt, scope.endAt + 1}), scope);
    const GeneratedSummary generated = generator.generate(request);
    std::map<std::string, const SummaryHighlight*> byId;
    for (const auto& highlight : request.highlights) {
        // The pointers lead into request.highlights, which is const and outlives the map, so they
        // stay valid.
        byId[highlight.id] = &highlight;
    }
    SummaryContent content{generated.title, generated.markdownText, {}};
    for (const auto& id : generated.usedHighlightIds) {
        // An id that matches no highlight of the request is skipped, so the content refers to
        // highlights that were really read. Their order is the generator's.
        if (const auto found = byId.find(id); found != byId.end()) {
            content.highlights.push_back({id, found->second->content});
        }
    }
    return content;
}

} // namespace lumiquill::server
