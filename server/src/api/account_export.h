#pragma once
// A user's whole account as one JSON document, written piece by piece:
// {"exportedAt","highlights":[...],"summaries":[...],"notificationSettings":{...}|null,
// "review":{"states":[...]}}, each record in the form its own route answers, newest first; the review
// states by highlight id. The store is read one page at a time, so the
// document never sits whole in memory however many records the user has. One piece per page; the
// first page is read when the export is made, so a store that fails at once still gets a clean 500.

#include "store/store.h"

#include <optional>
#include <string>
#include <vector>

namespace lumiquill::server {

class AccountExport {
public:
    // Each page is read and written on whichever handler thread is free, and each thread's allocator
    // may keep a page's worth of memory: small pages keep that small, and still cost one indexed
    // query per 100 rows.
    static constexpr int kPageRows = 100;

    AccountExport(Store& store, std::string userId, UtcMillis exportedAt);

    // The next piece of the document, nullopt after the last. Throws StoreError.
    std::optional<std::string> next();

private:
    enum class Stage { Highlights, Summaries, Settings, Review, Done };

    std::string highlightPiece();
    std::string summaryPiece();
    // One page of the current array, then `closing` and the next stage after its last page.
    template <typename Record, typename ToJson>
    std::string arrayPiece(const std::vector<Record>& page, ToJson toJson, Stage next, const char* closing);

    Store& store_;
    std::string userId_;
    Stage stage_ = Stage::Highlights;
    std::optional<PageCursor> after_; // the last record written by the current stage
    bool firstInArray_ = true;
    std::string pending_; // the opening and the first page, read when the export was made
};

} // namespace lumiquill::server
