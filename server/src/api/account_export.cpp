/*
 * Produces an account export as a series of text pieces that form one JSON document when joined in
 * order. The constructor prepares the opening together with the first page of highlights, and
 * next() hands that out before reading anything more. After that, stage_ decides what each call
 * reads: pages of highlights, pages of summaries, the settings, then the review states. The
 * brackets and commas between sections are written by hand, so the order of the stages and their
 * closing texts must stay in step.
 */
#include "api/account_export.h"

#include "api/highlight_json.h"
#include "api/notification_json.h"
#include "api/summary_json.h"
#include "store/review_schedule.h"
#include "util/date_time.h"

#include <utility>

namespace lumiquill::server {
namespace {

// With the replace handler, invalid UTF-8 in a stored text becomes the replacement character; the
// default handler would throw and break off the export.
std::string dumped(const nlohmann::ordered_json& json) {
    // As jsonResponse writes every other answer.
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// {"states":[{"highlightId","lastAnswer","repeats","lastShownDay","dueDay","discarded"}]}
nlohmann::ordered_json reviewStatesToJson(const std::vector<std::pair<std::string, ReviewState>>& states) {
    // Made an array explicitly, because a default json value is null and a user without review
    // states must get [].
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& [id, state] : states) {
        nlohmann::ordered_json json;
        json["highlightId"] = id;
        json["lastAnswer"] = state.lastAnswer ? nlohmann::ordered_json(reviewAnswerName(*state.lastAnswer))
                                              : nlohmann::ordered_json(nullptr);
        json["repeats"] = state.repeats;
        json["lastShownDay"] = state.lastShownDay ? nlohmann::ordered_json(*state.lastShownDay)
                                                  : nlohmann::ordered_json(nullptr);
        json["dueDay"] =
            state.dueDay ? nlohmann::ordered_json(*state.dueDay) : nlohmann::ordered_json(nullptr);
        json["discarded"] = state.discarded;
        list.push_back(std::move(json));
    }
    return {{"states", std::move(list)}};
}

} // namespace

AccountExport::AccountExport(Store& store, std::string userId, UtcMillis exportedAt)
    : store_(store)
    , userId_(std::move(userId)) {
    pending_ = "{\"exportedAt\":" + dumped(formatInstant(exportedAt)) + ",\"highlights\":[";
    pending_ += highlightPiece();
}

std::optional<std::string> AccountExport::next() {
    // The first highlight page may already have moved stage_ on, so the prepared text must go out
    // before the switch looks at it.
    if (!pending_.empty()) {
        return std::exchange(pending_, std::string());
    }
    switch (stage_) {
    case Stage::Highlights:
        return highlightPiece();
    case Stage::Summaries:
        return summaryPiece();
    case Stage::Settings: {
        stage_ = Stage::Review;
        const auto settings = store_.notificationSettings(userId_);
        return "\"notificationSettings\":" +
               (settings ? dumped(settingsToJson(*settings)) : std::string("null")) + ",";
    }
    case Stage::Review:
        stage_ = Stage::Done;
        return "\"review\":" + dumped(reviewStatesToJson(store_.reviewStates(userId_))) + "}";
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
    // A full page may have more behind it, so the array stays open. 250 records come as 100, 100
    // and 50; exactly 200 come as 100, 100 and an empty page that adds just the closing text.
    if (static_cast<int>(page.size()) == kPageRows) {
        after_ = PageCursor{page.back().createdAt, page.back().id};
        return piece;
    }
    // A short page is the array's last.
    stage_ = next;
    // The cursor and the comma flag last across the pages of one array, so both must start afresh
    // for the next.
    after_.reset();
    firstInArray_ = true;
    return piece + closing;
}

} // namespace lumiquill::server
