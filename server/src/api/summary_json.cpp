#include "api/summary_json.h"

#include "util/date_time.h"

namespace lumiquill::server {

nlohmann::ordered_json summaryToJson(const StoredSummary& summary) {
    auto highlights = nlohmann::ordered_json::array();
    for (const auto& ref : summary.content.highlights) {
        highlights.push_back({{"id", ref.id}, {"content", ref.content}});
    }
    nlohmann::ordered_json json;
    json["id"] = summary.id;
    json["summarizationType"] = summary.scope.summarizationType;
    json["summarizationCategories"] = summary.scope.categories;
    json["summaryTitle"] = summary.content.title;
    json["summaryText"] = summary.content.text;
    json["startDate"] = formatInstant(summary.scope.startAt);
    json["endDate"] = formatInstant(summary.scope.endAt);
    json["highlights"] = std::move(highlights);
    // 1 or 0, as for highlights: the client reads only the number 1 as true.
    json["processed"] = summary.processed ? 1 : 0;
    json["userId"] = summary.userId;
    json["source"] = summary.scope.source;
    return json;
}

} // namespace lumiquill::server
