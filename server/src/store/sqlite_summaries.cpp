// SqliteStore: summaries, their allowance and their full-text search.

#include "store/record_encoding.h"
#include "store/sqlite_connection.h"
#include "store/sqlite_rows.h"
#include "store/sqlite_store.h"
#include "util/uuid.h"

#include <limits>

namespace lumiquill::server {

using sqlite::Connection;
using sqlite::Statement;
using sqlite::Transaction;

namespace {

// No row for that user and day means nothing has been counted yet, so a missing row reads as 0.
int summariesCountedOn(Connection& db, const std::string& userId, const std::string& day) {
    auto query = db.prepare("SELECT summaries FROM daily_usage WHERE user_id = ?1 AND day = ?2");
    query.bind(1, userId).bind(2, day);
    return query.step() ? static_cast<int>(query.integer(0)) : 0;
}

// The first summary of a day inserts the row with 1; later ones hit the (user_id, day) conflict
// and add 1, so three calls leave 3. It opens no transaction, so the count is undone with the
// caller's if that rolls back.
void countSummary(Connection& db, const std::string& userId, const std::string& day) {
    db.prepare("INSERT INTO daily_usage (user_id, day, summaries) VALUES (?1, ?2, 1) "
               "ON CONFLICT (user_id, day) DO UPDATE SET summaries = summaries + 1")
        .bind(1, userId)
        .bind(2, day)
        .step();
}

} // namespace

namespace sqlite {

// Columns are read by position, so the select list behind the row must keep this order. A column
// moved there but not here would land in the wrong field with no compile error.
StoredSummary readSummary(const Statement& row) {
    StoredSummary s;
    s.id = row.text(0);
    s.userId = row.text(1);
    s.scope.summarizationType = row.text(2);
    s.scope.categories = fromJsonArray(row.text(3));
    s.content.title = row.text(4);
    s.content.text = row.text(5);
    s.scope.startAt = row.integer(6);
    s.scope.endAt = row.integer(7);
    s.content.highlights = fromJsonRefs(row.text(8));
    s.processed = row.integer(9) != 0;
    s.scope.source = row.text(10);
    s.createdAt = row.integer(11);
    return s;
}

// Opens no transaction of its own: the caller decides what is committed together with the row. The
// returned record is the one built in memory with the new id, not read back from the table.
StoredSummary insertSummary(Connection& db, const std::string& userId, const SummaryScope& scope,
                            const SummaryContent& content, bool processed, UtcMillis now) {
    // The call's result is not looked at, so the check can stop the insert only by throwing; it
    // therefore has to come first.
    requireStorableText(content);
    StoredSummary stored{newUuidV4(), userId, scope, content, processed, now};
    // The columns stand in the order readSummary expects, with parameters numbered one higher:
    // highlights is ?9 here and column 8 there.
    db.prepare("INSERT INTO summaries (id, user_id, summarization_type, categories, title, text, start_at, "
               "end_at, highlights, processed, source, created_at) "
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)")
        .bind(1, stored.id)
        .bind(2, userId)
        .bind(3, scope.summarizationType)
        .bind(4, toJsonArray(scope.categories))
        .bind(5, content.title)
        .bind(6, content.text)
        .bind(7, scope.startAt)
        .bind(8, scope.endAt)
        .bind(9, toJsonRefs(content.highlights))
        .bind(10, std::int64_t{processed ? 1 : 0})
        .bind(11, scope.source)
        .bind(12, now)
        .step();
    return stored;
}

// The job is due at once, since ?5 fills both next_attempt_at and created_at. Inserting it in the
// same transaction as its target keeps a worker from finding a job whose record is not there yet.
void insertJob(Connection& db, const char* kind, const std::string& userId, const std::string& targetId,
               UtcMillis now) {
    db.prepare("INSERT INTO jobs (id, kind, user_id, target_id, state, next_attempt_at, created_at) "
               "VALUES (?1, ?2, ?3, ?4, 'queued', ?5, ?5)")
        .bind(1, newUuidV4())
        .bind(2, std::string_view(kind))
        .bind(3, userId)
        .bind(4, targetId)
        .bind(5, now)
        .step();
}

} // namespace sqlite

SummaryRequestResult SqliteStore::requestSummary(const std::string& userId, const SummaryScope& scope,
                                                 const DailyAllowance& allowance, UtcMillis now) {
    // Declared before the transaction, so on every way out the transaction ends before the lease
    // on its connection does.
    auto lease = acquire();
    Connection& db = *lease;
    // Taking the write lock before the count is read keeps two requests from sharing the last free
    // place. With max 5 and 4 counted, the second can begin only after the first has ended, then
    // reads 5 and is refused.
    Transaction tx(db, Transaction::Mode::Immediate);
    // A negative max means no limit, and the count is not even read. Max 0 refuses each request;
    // max 3 lets counts 0 to 2 through.
    if (allowance.max >= 0 && summariesCountedOn(db, userId, allowance.day) >= allowance.max) {
        return {true, std::nullopt};
    }
    StoredSummary stored = sqlite::insertSummary(db, userId, scope, {}, false, now);
    sqlite::insertJob(db, kSummaryJob, userId, stored.id, now);
    // Runs for unlimited requests too, so the day's count covers them as well.
    countSummary(db, userId, allowance.day);
    tx.commit();
    return {false, std::move(stored)};
}

std::vector<StoredSummary> SqliteStore::summaries(const std::string& userId, const SummaryQuery& query) {
    const std::vector<std::string> words = searchWords(query.searchTerm);
    // A term that yields no words must match nothing. Without this return the search clause below
    // would be left out and the whole period would come back.
    if (!query.searchTerm.empty() && words.empty()) {
        return {};
    }
    // Selects summaries whose period overlaps the one asked for, not only those inside it. One
    // from 100 to 200 is found for 200 to 300, because end_at may equal `from`, but not for 50 to
    // 100, because start_at must lie before `to`.
    std::string sql = std::string(kSummaryColumns) + "WHERE user_id = ?1 AND end_at >= ?2 AND start_at < ?3 ";
    if (!words.empty()) {
        // Parameter ?4 exists only when this clause is added, so the later bind has to test the
        // same condition.
        sql += "AND seq IN (SELECT rowid FROM summaries_search WHERE summaries_search MATCH ?4) ";
    }
    sql += "ORDER BY created_at DESC, id DESC";
    auto lease = acquire();
    auto rows = (*lease).prepare(sql);
    rows.bind(1, userId)
        .bind(2, query.from)
        .bind(3, query.to.value_or(std::numeric_limits<UtcMillis>::max()));
    if (!words.empty()) {
        rows.bind(4, fts5AllWordsQuery(words));
    }
    std::vector<StoredSummary> result;
    while (rows.step()) {
        result.push_back(sqlite::readSummary(rows));
    }
    return result;
}

// The user id is part of the lookup, so another user's summary gives nullopt, just like an id that
// does not exist.
std::optional<StoredSummary> SqliteStore::findSummary(const std::string& userId, const std::string& id) {
    auto lease = acquire();
    auto row = (*lease).prepare(std::string(kSummaryColumns) + "WHERE user_id = ?1 AND id = ?2");
    row.bind(1, userId).bind(2, id);
    if (!row.step()) {
        return std::nullopt;
    }
    return sqlite::readSummary(row);
}

} // namespace lumiquill::server

namespace lumiquill::server {

// Continues from a key instead of an offset, so rows added at the top do not shift later pages.
// After the cursor (500, "m") come the rows created at 500 with an id below "m", then those
// created before 500. The condition and the ORDER BY must keep the same two columns and
// directions.
std::vector<StoredSummary> SqliteStore::summariesPage(const std::string& userId,
                                                      const std::optional<PageCursor>& after, int limit) {
    auto lease = acquire();
    auto rows = (*lease).prepare(std::string(kSummaryColumns) +
                                 "WHERE user_id = ?1 AND (created_at < ?2 OR (created_at = ?2 AND id < ?3)) "
                                 "ORDER BY created_at DESC, id DESC LIMIT ?4");
    // Without a cursor the largest time stands in, so rows created before it pass the first
    // comparison alone.
    rows.bind(1, userId)
        .bind(2, after ? after->createdAt : std::numeric_limits<UtcMillis>::max())
        .bind(3, after ? after->id : std::string())
        .bind(4, std::int64_t{limit});
    std::vector<StoredSummary> result;
    while (rows.step()) {
        result.push_back(sqlite::readSummary(rows));
    }
    return result;
}

} // namespace lumiquill::server
