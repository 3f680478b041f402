// SqliteStore: the change feed of the user's highlights. The writes that take its numbers are in
// sqlite_store.cpp, sqlite_imports.cpp and sqlite_review.cpp; one writer at a time holds the database, so
// the numbers commit in order.

#include "store/change_feed.h"
#include "store/record_encoding.h"
#include "store/sqlite_connection.h"
#include "store/sqlite_rows.h"
#include "store/sqlite_store.h"

#include <algorithm>

namespace lumiquill::server {

using sqlite::Connection;
using sqlite::Transaction;

namespace sqlite {

std::int64_t nextChangeSeq(Connection& db, const std::string& userId) {
    auto query = db.prepare("INSERT INTO highlight_change_counters (user_id, last_seq) VALUES (?1, 1) "
                            "ON CONFLICT (user_id) DO UPDATE SET last_seq = last_seq + 1 RETURNING last_seq");
    query.bind(1, userId).step();
    return query.integer(0);
}

void rememberDeletion(Connection& db, const std::string& userId, const std::string& highlightId,
                      std::int64_t changeSeq, UtcMillis now) {
    db.prepare("INSERT INTO highlight_deletions (user_id, change_seq, highlight_id, deleted_at) "
               "VALUES (?1, ?2, ?3, ?4)")
        .bind(1, userId)
        .bind(2, changeSeq)
        .bind(3, highlightId)
        .bind(4, now)
        .step();
    auto forgotten = db.prepare(
        "DELETE FROM highlight_deletions WHERE user_id = ?1 AND deleted_at < ?2 RETURNING change_seq");
    forgotten.bind(1, userId).bind(2, now - kDeletionsRemembered);
    std::int64_t through = 0;
    while (forgotten.step()) {
        through = std::max(through, forgotten.integer(0));
    }
    if (through > 0) {
        db.prepare("UPDATE highlight_change_counters SET purged_through = MAX(purged_through, ?2) "
                   "WHERE user_id = ?1")
            .bind(1, userId)
            .bind(2, through)
            .step();
    }
}

void forgetChanges(Connection& db, const std::string& userId) {
    db.prepare("DELETE FROM highlight_deletions WHERE user_id = ?1").bind(1, userId).step();
    // The row stays, with no more in it than two numbers: a counter begun again would give a walk from
    // before numbers it had gone past, and it would miss what they number.
    db.prepare("INSERT INTO highlight_change_counters (user_id, last_seq, purged_through) VALUES (?1, 1, 1) "
               "ON CONFLICT (user_id) DO UPDATE SET last_seq = last_seq + 1, purged_through = last_seq + 1")
        .bind(1, userId)
        .step();
}

} // namespace sqlite

namespace {

ChangeCounter readChangeCounter(Connection& db, const std::string& userId) {
    auto query =
        db.prepare("SELECT last_seq, purged_through FROM highlight_change_counters WHERE user_id = ?1");
    query.bind(1, userId);
    if (!query.step()) {
        return {};
    }
    return {query.integer(0), query.integer(1)};
}

// Each table's part of the page comes from its own index in order; the merge takes the first of both.
std::vector<ChangeRow> readChangeRows(Connection& db, const std::string& userId, const ChangePosition& from,
                                      int count) {
    auto query = db.prepare(
        "SELECT change_seq, id, 0 FROM (SELECT change_seq, id FROM highlights WHERE user_id = ?1 AND "
        "(change_seq, id) > (?2, ?3) ORDER BY change_seq, id LIMIT ?6) "
        "UNION ALL SELECT change_seq, highlight_id, 1 FROM (SELECT change_seq, highlight_id FROM "
        "highlight_deletions WHERE user_id = ?1 AND (change_seq, highlight_id) > (?4, ?5) "
        "ORDER BY change_seq, highlight_id LIMIT ?6) ORDER BY 1, 2 LIMIT ?6");
    const ChangePosition deletions = deletionsAfter(from);
    query.bind(1, userId)
        .bind(2, from.seq)
        .bind(3, from.id)
        .bind(4, deletions.seq)
        .bind(5, deletions.id)
        .bind(6, std::int64_t{count});
    std::vector<ChangeRow> rows;
    while (query.step()) {
        rows.push_back({query.integer(0), query.text(1), query.integer(2) != 0});
    }
    return rows;
}

std::unordered_map<std::string, StoredHighlight> readLiveHighlights(Connection& db, const std::string& userId,
                                                                    const std::vector<ChangeRow>& rows) {
    const std::vector<std::string> ids = liveIds(rows);
    std::unordered_map<std::string, StoredHighlight> live;
    if (ids.empty()) {
        return live;
    }
    auto query = db.prepare(std::string(kHighlightColumns) +
                            "WHERE user_id = ?1 AND id IN (SELECT value FROM json_each(?2))");
    query.bind(1, userId).bind(2, toJsonArray(ids));
    while (query.step()) {
        StoredHighlight highlight = sqlite::readHighlight(query);
        std::string id = highlight.id;
        live.emplace(std::move(id), std::move(highlight));
    }
    return live;
}

} // namespace

ChangePage SqliteStore::highlightChanges(const std::string& userId,
                                         const std::optional<ChangePosition>& after, int limit) {
    Connection& db = reader();
    Transaction tx(db, Transaction::Mode::Deferred); // the counter and the rows from one snapshot
    const ChangeCounter counter = readChangeCounter(db, userId);
    if (after && changesForgotten(*after, counter)) {
        ChangePage expired;
        expired.expired = true;
        return expired;
    }
    const ChangePosition from = walkFrom(after, counter);
    const std::vector<ChangeRow> rows = readChangeRows(db, userId, from, limit + 1);
    ChangePage page = changePage(rows, from, limit, readLiveHighlights(db, userId, rows));
    tx.commit();
    return page;
}

} // namespace lumiquill::server
