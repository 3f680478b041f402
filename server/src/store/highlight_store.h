#pragma once
// The user's highlights: capture with its daily allowance, reads by day, by id and by page, edits,
// deletion, search and the totals per family. Every call is scoped by the user id.

#include "store/records.h"
#include "store/search_query.h"
#include "util/date_time.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumiquill::server {

// How long the change feed remembers a deletion at least.
inline constexpr UtcMillis kDeletionsRemembered = 90LL * 24 * 3'600'000;

class HighlightStore {
public:
    virtual ~HighlightStore() = default;

    // Stores a highlight unless the user already has one with the same content, createdAt and source
    // (a retried capture), and counts it in the allowance's day. Atomic: concurrent identical inserts
    // store one highlight, and concurrent inserts never exceed the allowance.
    virtual InsertResult insertHighlight(const std::string& userId, const NewHighlight& highlight,
                                         const DailyAllowance& allowance) = 0;
    // Highlights whose createdAt lies in the range, newest first.
    virtual std::vector<StoredHighlight> highlightsCreatedIn(const std::string& userId, TimeRange range) = 0;
    virtual std::optional<StoredHighlight> findHighlight(const std::string& userId,
                                                         const std::string& id) = 0;
    // Replaces the fields the edit sets; nullopt when the user has no highlight with that id.
    virtual std::optional<StoredHighlight> updateHighlight(const std::string& userId, const std::string& id,
                                                           const HighlightEdit& edit) = 0;
    // False when the user has no highlight with that id. The deletion is remembered for the change feed
    // as of `now`; deletions remembered longer than kDeletionsRemembered before `now` are forgotten.
    virtual bool deleteHighlight(const std::string& userId, const std::string& id, UtcMillis now) = 0;
    virtual FamilyTotals highlightTotals(const std::string& userId) = 0;
    // A number that changes, once the change is committed, whenever the user's highlights change, so
    // an answer built from them may be kept while the number stays; none when another process can
    // change them unseen, and every read must go to the database.
    virtual std::optional<std::uint64_t> highlightsVersion(const std::string& /*userId*/) const {
        return std::nullopt;
    }

    // One page of a walk through all of the user's highlights or summaries: up to `limit` of them,
    // newest first (createdAt, then id, both descending), after `after` when given. Each page is its
    // own read, so a walk holds one page at a time; records added or deleted meanwhile may or may not
    // appear, but none appears twice.
    virtual std::vector<StoredHighlight>
    highlightsPage(const std::string& userId, const std::optional<PageCursor>& after, int limit) = 0;

    // One page of the user's change feed: up to `limit` highlights, each once, that were stored, changed
    // (edit, import, favourite) or deleted after `after` (from nothing when not given: every highlight
    // kept, and no deletions), in the order their changes committed (a change's transaction gives it a
    // number, the user's writes taking turns; ties by id), each in its latest state. A highlight changed
    // again moves to its new place, so a walk that goes on from `next` misses no change. A write of
    // several highlights (an import) shares one number, so a page may end inside it.
    virtual ChangePage highlightChanges(const std::string& userId, const std::optional<ChangePosition>& after,
                                        int limit) = 0;

    // Up to `limit` of the user's highlights matching the query, best first: by score (higher is
    // better; each store scores in its own way, a match in the passage above one in the comment above
    // one in the source), then newest first (createdAt, then id, both descending), after `after` when
    // given. A query without words lists every highlight it keeps, newest first, all scored 0.
    virtual std::vector<SearchHit> searchHighlights(const std::string& userId, const SearchQuery& query,
                                                    const std::optional<SearchPosition>& after,
                                                    int limit) = 0;
};

} // namespace lumiquill::server
