// PostgresStore: the change feed of the user's highlights. The writes that take its numbers are in
// postgres_store.cpp, postgres_imports.cpp and postgres_review.cpp.

#include "store/change_feed.h"
#include "store/pg_connection.h"
#include "store/pg_rows.h"
#include "store/postgres_store.h"

namespace lumiquill::server {

using pg::Connection;
using pg::param;
using pg::Result;
using pg::Transaction;

namespace pg {

std::int64_t nextChangeSeq(Connection& db, const std::string& userId) {
    return db.run(kNextChangeSeq, {userId}).integer(0, 0);
}

bool deleteRemembered(Connection& db, const std::string& userId, const std::string& highlightId,
                      std::int64_t changeSeq, UtcMillis now) {
    return db.run("WITH gone AS (DELETE FROM highlights WHERE user_id = $1 AND id = $2 RETURNING id) "
                  "INSERT INTO highlight_deletions (user_id, change_seq, highlight_id, deleted_at) "
                  "SELECT $1, $3::bigint, id, $4::bigint FROM gone",
                  {userId, highlightId, param(changeSeq), param(now)})
               .affected() > 0;
}

void forgetChanges(Connection& db, const std::string& userId) {
    // The row stays, with no more in it than two numbers: a counter begun again would give a walk from
    // before numbers it had gone past, and it would miss what they number.
    db.run("INSERT INTO highlight_change_counters (user_id, last_seq, purged_through) VALUES ($1, 1, 1) "
           "ON CONFLICT (user_id) DO UPDATE SET last_seq = highlight_change_counters.last_seq + 1, "
           "purged_through = highlight_change_counters.last_seq + 1",
           {userId});
    db.run("DELETE FROM highlight_deletions WHERE user_id = $1", {userId});
}

} // namespace pg

namespace {

ChangeCounter changeCounterOf(Connection& db, const std::string& userId) {
    const Result rows =
        db.run("SELECT last_seq, purged_through FROM highlight_change_counters WHERE user_id = $1", {userId});
    if (rows.rows() == 0) {
        return {};
    }
    return {rows.integer(0, 0), rows.integer(0, 1)};
}

// Each table's part of the page comes from its own index in order (ids bytewise, as the index holds
// them); the outer sort has at most twice the page to order.
std::vector<ChangeRow> changeRowsAfter(Connection& db, const std::string& userId, const ChangePosition& from,
                                       int count) {
    const ChangePosition deletions = deletionsAfter(from);
    const Result rows = db.run(
        "(SELECT change_seq, id COLLATE \"C\" AS id, false AS deleted FROM highlights WHERE user_id = $1 "
        "AND (change_seq, id COLLATE \"C\") > ($2::bigint, $3::text) ORDER BY change_seq, id COLLATE \"C\" "
        "LIMIT $6::integer) "
        "UNION ALL (SELECT change_seq, highlight_id, true FROM highlight_deletions WHERE user_id = $1 AND "
        "(change_seq, highlight_id) > ($4::bigint, $5::text) ORDER BY change_seq, highlight_id "
        "LIMIT $6::integer) ORDER BY 1, 2 LIMIT $6::integer",
        {userId, param(from.seq), from.id, param(deletions.seq), deletions.id, param(std::int64_t{count})});
    std::vector<ChangeRow> out;
    for (int row = 0; row < rows.rows(); ++row) {
        out.push_back({rows.integer(row, 0), rows.text(row, 1), rows.boolean(row, 2)});
    }
    return out;
}

std::unordered_map<std::string, StoredHighlight> liveHighlightsOf(Transaction& tx, const std::string& userId,
                                                                  const std::vector<ChangeRow>& rows) {
    const std::vector<std::string> ids = liveIds(rows);
    const Result found =
        tx.runAndCommit(std::string(kHighlightColumns) + "WHERE user_id = $1 AND id = ANY($2::text[])",
                        {userId, pg::textArray(ids)});
    std::unordered_map<std::string, StoredHighlight> live;
    for (int row = 0; row < found.rows(); ++row) {
        StoredHighlight highlight = pg::readHighlight(found, row);
        std::string id = highlight.id;
        live.emplace(std::move(id), std::move(highlight));
    }
    return live;
}

} // namespace

ChangePage PostgresStore::highlightChanges(const std::string& userId,
                                           const std::optional<ChangePosition>& after, int limit) {
    auto lease = acquire();
    Connection& db = *lease;
    // The counter and the rows from one snapshot; a read-only snapshot transaction never fails to serialise.
    Transaction tx(db, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    const ChangeCounter counter = changeCounterOf(db, userId);
    if (after && changesForgotten(*after, counter)) {
        ChangePage expired;
        expired.expired = true;
        return expired;
    }
    const ChangePosition from = walkFrom(after, counter);
    const std::vector<ChangeRow> rows = changeRowsAfter(db, userId, from, limit + 1);
    return changePage(rows, from, limit, liveHighlightsOf(tx, userId, rows));
}

} // namespace lumiquill::server
