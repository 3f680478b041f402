#include "api/account_export.h"

#include "api/highlight_json.h"
#include "api/notification_json.h"
#include "api/summary_json.h"
#include "util/date_time.h"

#include <utility>

namespace lumiquill::server {
namespace {

std::string dumped(const nlohmann::ordered_json& json) {
    // As jsonResponse writes every other answer.
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace

AccountExport::AccountExport(Store& store, std::string userId, UtcMillis exportedAt)
    : store_(store)
    , userId_(std::move(userId)) {
    pending_ = "{\"exportedAt\":" + dumped(formatInstant(exportedAt)) + ",\"highlights\":[";
    pending_ += highlightPiece();
}

std::optional<std::string> AccountExport::next() {
    if (!pending_.empty()) {
        return std::exchange(pending_, std::string());
    }
    switch (stage_) {
    case Stage::Highlights:
        return highlightPiece();
    case Stage::Summaries:
        return summaryPiece();
    case Stage::Settings: {
        stage_ = Stage::Done;
        const auto settings = store_.notificationSettings(userId_);
        return "\"notificationSettings\":" +
               (settings ? dumped(settingsToJson(*settings)) : std::string("null")) + "}";
    }
    case Stage::Done:
        break;
    }
    return std::nullopt;
}

std::string AccountExport::highlightPiece() {
    return arrayPiece(store_.highlightsPage(userId_, after_, kPageRows), highlightToJson, Stage::Summaries,
                      "],\"summaries\":[");
}

std::string AccountExport::summaryPiece() {
    return arrayPiece(store_.summariesPage(userId_, after_, kPageRows), summaryToJson, Stage::Settings, "],");
}

template <typename Record, typename ToJson>
std::string AccountExport::arrayPiece(const std::vector<Record>& page, ToJson toJson, Stage next,
                                      const char* closing) {
    std::string piece;
    for (const Record& record : page) {
        piece += firstInArray_ ? "" : ",";
        firstInArray_ = false;
        piece += dumped(toJson(record));
    }
    if (static_cast<int>(page.size()) == kPageRows) {
        after_ = PageCursor{page.back().createdAt, page.back().id};
        return piece;
    }
    // A short page is the array's last.
    stage_ = next;
    after_.reset();
    firstInArray_ = true;
    return piece + closing;
}

} // namespace lumiquill::server
