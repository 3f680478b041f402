#include "store/change_feed.h"

#include "store/store_error.h"

#include <algorithm>

namespace lumiquill::server {

bool changesForgotten(const ChangePosition& after, const ChangeCounter& counter) {
    // Deletions up to `since` are none of the walk's business; those up to `seq` it has seen.
    return counter.purgedThrough > std::max(after.seq, after.since) || after.seq > counter.lastSeq ||
           after.since > counter.lastSeq;
}

ChangePosition walkFrom(const std::optional<ChangePosition>& after, const ChangeCounter& counter) {
    // Every change numbered up to lastSeq is committed and in the snapshot the page is read from (each
    // number is taken under the user's counter row, held until its transaction ends), so a highlight
    // deleted by one of them is in no page of this walk.
    return after ? *after : ChangePosition{0, {}, counter.lastSeq};
}

ChangePosition deletionsAfter(const ChangePosition& from) {
    // Ids are never empty, so every change numbered since + 1 comes after (since + 1, "").
    if (from.since >= from.seq) {
        return {from.since + 1, {}, from.since};
    }
    return from;
}

std::vector<std::string> liveIds(const std::vector<ChangeRow>& rows) {
    std::vector<std::string> ids;
    for (const ChangeRow& row : rows) {
        if (!row.deleted) {
            ids.push_back(row.id);
        }
    }
    return ids;
}

ChangePage changePage(const std::vector<ChangeRow>& rows, const ChangePosition& from, int limit,
                      std::unordered_map<std::string, StoredHighlight> live) {
    ChangePage page;
    page.next = from;
    const std::size_t count = std::min(rows.size(), static_cast<std::size_t>(std::max(limit, 0)));
    page.more = rows.size() > count;
    for (std::size_t i = 0; i < count; ++i) {
        const ChangeRow& row = rows[i];
        HighlightChange change{row.id, std::nullopt};
        if (!row.deleted) {
            auto found = live.find(row.id);
            if (found == live.end()) {
                throw StoreError("a highlight of the change feed is missing from its own snapshot");
            }
            change.highlight = std::move(found->second);
        }
        page.changes.push_back(std::move(change));
        page.next.seq = row.seq;
        page.next.id = row.id;
    }
    return page;
}

} // namespace lumiquill::server
