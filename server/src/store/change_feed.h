#pragma once
// What both stores' change feeds share: when a position can no longer be followed, where a walk starts,
// and a page put together from the rows the store read.

#include "store/records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace lumiquill::server {

// The user's row of highlight_change_counters; zeros when there is none yet.
struct ChangeCounter {
    std::int64_t lastSeq = 0;       // the number the user's last committed change took
    std::int64_t purgedThrough = 0; // deletions numbered up to this may be forgotten
};

// Whether a walk at `after` may have missed a forgotten deletion, or stands beyond every change made
// (a position from before the database was restored, say): either way it must begin again.
bool changesForgotten(const ChangePosition& after, const ChangeCounter& counter);

// Where a walk goes on from: `after`, or the beginning of one from nothing, which holds no deletion so
// far.
ChangePosition walkFrom(const std::optional<ChangePosition>& after, const ChangeCounter& counter);

// The deletions a walk at `from` is still to get are those after the returned position (its `since`
// aside): after `from`, and numbered after its `since`. One bound, so the index is sought, not scanned.
ChangePosition deletionsAfter(const ChangePosition& from);

// A row of the feed's order: a highlight's number and id, live or deleted.
struct ChangeRow {
    std::int64_t seq = 0;
    std::string id;
    bool deleted = false;
};

// The ids of the rows' live highlights, which the store reads whole.
std::vector<std::string> liveIds(const std::vector<ChangeRow>& rows);

// The page of up to `limit` of `rows` (which the store read in order, one more than `limit` when there
// are more), with the live highlights read in the same snapshot, by id.
ChangePage changePage(const std::vector<ChangeRow>& rows, const ChangePosition& from, int limit,
                      std::unordered_map<std::string, StoredHighlight> live);

} // namespace lumiquill::server
