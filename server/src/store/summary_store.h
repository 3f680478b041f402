#pragma once
// The user's summaries: a request with its daily allowance (and its job), reads by period and search,
// by id and by page. Every call is scoped by the user id.

#include "store/records.h"

#include <optional>
#include <string>
#include <vector>

namespace lumiquill::server {

class SummaryStore {
public:
    virtual ~SummaryStore() = default;

    // Atomically counts a manual summary in the allowance's day, stores it unprocessed and queues a
    // summary job for it (due at `now`). Over the allowance nothing changes.
    virtual SummaryRequestResult requestSummary(const std::string& userId, const SummaryScope& scope,
                                                const DailyAllowance& allowance, UtcMillis now) = 0;
    // Newest first (createdAt, then id).
    virtual std::vector<StoredSummary> summaries(const std::string& userId, const SummaryQuery& query) = 0;
    virtual std::optional<StoredSummary> findSummary(const std::string& userId, const std::string& id) = 0;

    // One page of a walk through all of the user's highlights or summaries: up to `limit` of them,
    // newest first (createdAt, then id, both descending), after `after` when given. Each page is its
    // own read, so a walk holds one page at a time; records added or deleted meanwhile may or may not
    // appear, but none appears twice.
    virtual std::vector<StoredSummary> summariesPage(const std::string& userId,
                                                     const std::optional<PageCursor>& after, int limit) = 0;
};

} // namespace lumiquill::server
