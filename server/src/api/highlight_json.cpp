#include "api/highlight_json.h"

#include "util/date_time.h"

namespace lumiquill::server {
namespace {

nlohmann::ordered_json optionalText(const std::optional<std::string>& text) {
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

} // namespace

nlohmann::ordered_json highlightToJson(const StoredHighlight& highlight) {
    nlohmann::ordered_json json;
    json["id"] = highlight.id;
    json["content"] = highlight.content;
    json["createdDate"] = formatInstant(highlight.createdAt);
    json["source"] = optionalText(highlight.source);
    json["comment"] = optionalText(highlight.comment);
    json["categories"] = highlight.categories;
    json["processed"] = highlight.processed ? 1 : 0;
    json["tags"] = highlight.tags;
    return json;
}

nlohmann::ordered_json totalsToJson(const FamilyTotals& totals) {
    nlohmann::ordered_json json;
    for (const char* family : {"productivity", "technology", "learning", "business"}) {
        const auto it = totals.perFamily.find(family);
        json[family] = it == totals.perFamily.end() ? 0 : it->second;
    }
    json["total"] = totals.total;
    return json;
}

} // namespace lumiquill::server
