// PostgresStore: summaries, their allowance and their full-text search.

#include "store/pg_connection.h"
#include "store/pg_rows.h"
#include "store/postgres_store.h"
#include "store/record_encoding.h"
#include "util/uuid.h"

namespace lumiquill::server {

using pg::Connection;
using pg::param;
using pg::Result;
using pg::Transaction;

namespace pg {

// Reads by position, so the indexes must follow the column order of kSummaryColumns; a column
// added in the middle there shifts those after it. A categories value that is not a JSON array of
// strings throws StoreError.
StoredSummary readSummary(const Result& rows, int row) {
    StoredSummary s;
    s.id = rows.text(row, 0);
    s.userId = rows.text(row, 1);
    s.scope.summarizationType = rows.text(row, 2);
    s.scope.categories = fromJsonArray(rows.text(row, 3));
    s.content.title = rows.text(row, 4);
    s.content.text = rows.text(row, 5);
    s.scope.startAt = rows.integer(row, 6);
    s.scope.endAt = rows.integer(row, 7);
    s.content.highlights = fromJsonRefs(rows.text(row, 8));
    s.processed = rows.boolean(row, 9);
    s.scope.source = rows.text(row, 10);
    s.createdAt = rows.integer(row, 11);
    return s;
}

// Runs on the caller's connection, so a transaction open there covers the row too. The text is
// checked before anything is sent, and the returned record is built here, not read back.
StoredSummary insertSummary(Connection& db, const std::string& userId, const SummaryScope& scope,
                            const SummaryContent& content, bool processed, UtcMillis now) {
    requireStorableText(content);
    // Filled in the order of the struct's fields; id and userId are both strings, so swapping them
    // would still compile.
    StoredSummary stored{newUuidV4(), userId, scope, content, processed, now};
    db.run(
        "INSERT INTO summaries (id, user_id, summarization_type, categories, title, text, start_at, end_at, "
        "highlights, processed, source, created_at) VALUES ($1, $2, $3, $4, $5, $6, $7::bigint, $8::bigint, "
        "$9, $10::boolean, $11, $12::bigint)",
        {stored.id, userId, scope.summarizationType, toJsonArray(scope.categories), content.title,
         content.text, param(scope.startAt), param(scope.endAt), toJsonRefs(content.highlights),
         param(processed), scope.source, param(now)});
    return stored;
}

// The job is due at once, because next_attempt_at and created_at both get now from $5. What
// targetId refers to depends on the kind: for a summary job it is the summary's id.
void insertJob(Connection& db, const char* kind, const std::string& userId, const std::string& targetId,
               UtcMillis now) {
    db.run("INSERT INTO jobs (id, kind, user_id, target_id, state, next_attempt_at, created_at) "
           "VALUES ($1, $2, $3, $4, 'queued', $5::bigint, $5::bigint)",
           {newUuidV4(), std::string(kind), userId, targetId, param(now)});
}

} // namespace pg

SummaryRequestResult PostgresStore::requestSummary(const std::string& userId, const SummaryScope& scope,
                                                   const DailyAllowance& allowance, UtcMillis now) {
    // Declared before the transaction, hence destroyed after it: a rollback still has its
    // connection.
    auto lease = acquire();
    Connection& db = *lease;
    // The day's counter row stays locked until the commit, so one user's requests take turns and
    // never exceed the allowance; over it, the rollback leaves not even an empty counter row.
    Transaction tx(db);
    // The update assigns the counter to itself on purpose. DO NOTHING would return no row when the
    // day already has one, and would not lock it.
    const int counted =
        static_cast<int>(db.run("INSERT INTO daily_usage (user_id, day) VALUES ($1, $2) "
                                "ON CONFLICT (user_id, day) DO UPDATE SET summaries = daily_usage.summaries "
                                "RETURNING summaries",
                                {userId, allowance.day})
                             .integer(0, 0));
    // The count is taken before this request is added: with max 3, counts 0 to 2 pass and 3 is
    // refused. A negative max skips the test.
    if (allowance.max >= 0 && counted >= allowance.max) {
        return {true, std::nullopt};
    }
    // Stored first because the job needs its id as target.
    StoredSummary stored = pg::insertSummary(db, userId, scope, {}, false, now);
    pg::insertJob(db, kSummaryJob, userId, stored.id, now);
    db.run("UPDATE daily_usage SET summaries = summaries + 1 WHERE user_id = $1 AND day = $2",
           {userId, allowance.day});
    // Summary, job and raised counter become visible together, so no worker can claim a job whose
    // summary is not there yet. An exception before this point leaves none of them.
    tx.commit();
    return {false, std::move(stored)};
}

std::vector<StoredSummary> PostgresStore::summaries(const std::string& userId, const SummaryQuery& query) {
    const std::vector<std::string> words = searchWords(query.searchTerm);
    // A term such as "?!" has no words. Without this return it would skip the search condition
    // below and list every summary in the range.
    if (!query.searchTerm.empty() && words.empty()) {
        return {};
    }
    // Byte order on the id, as SQLite compares text. The search expression is the indexed one.
    std::string sql =
        std::string(kSummaryColumns) +
        "WHERE user_id = $1 AND end_at >= $2::bigint AND ($3::bigint IS NULL OR start_at < $3::bigint) ";
    // A missing end is sent as NULL, which switches its condition off; the cast gives the
    // parameter a type that IS NULL alone would not. Since endAt is inclusive and the query's end
    // exclusive, a range from 1000 to 2000 finds a summary covering 500 to 1000 but not one
    // starting at 2000.
    pg::Params params{userId, param(query.from), query.to ? param(*query.to) : std::nullopt};
    if (!words.empty()) {
        // The words joined again, so that both stores split a term the same way.
        std::string joined;
        for (const auto& word : words) {
            joined += (joined.empty() ? "" : " ") + word;
        }
        // The condition and its parameter are added together, as $4 may be bound only when the SQL
        // uses it. plainto_tsquery asks for all the words, and the 'simple' configuration does not
        // stem: "run" does not find "running".
        sql += "AND to_tsvector('simple', title || ' ' || text) @@ plainto_tsquery('simple', $4) ";
        params.push_back(joined);
    }
    // The id settles the order of summaries created in the same millisecond.
    sql += "ORDER BY created_at DESC, id COLLATE \"C\" DESC";
    auto lease = acquire();
    const Result rows = (*lease).run(sql, params);
    std::vector<StoredSummary> result;
    for (int row = 0; row < rows.rows(); ++row) {
        result.push_back(pg::readSummary(rows, row));
    }
    return result;
}

// Matches the user as well as the id, so another user's summary looks just like one that does not
// exist.
std::optional<StoredSummary> PostgresStore::findSummary(const std::string& userId, const std::string& id) {
    auto lease = acquire();
    const Result rows =
        (*lease).run(std::string(kSummaryColumns) + "WHERE user_id = $1 AND id = $2", {userId, id});
    if (rows.rows() == 0) {
        return std::nullopt;
    }
    return pg::readSummary(rows, 0);
}

} // namespace lumiquill::server

namespace lumiquill::server {

// Continues from a position instead of an offset, so summaries added meanwhile at the top do not
// shift the pages. After the cursor (100, "b") come rows created before 100, and those of 100 with
// an id below "b". The comparison and the ORDER BY must use the same collation, or rows could be
// skipped or repeated between pages.
std::vector<StoredSummary> PostgresStore::summariesPage(const std::string& userId,
                                                        const std::optional<PageCursor>& after, int limit) {
    auto lease = acquire();
    const Result rows = (*lease).run(
        std::string(kSummaryColumns) +
            "WHERE user_id = $1 AND ($2::bigint IS NULL OR created_at < $2::bigint OR "
            "(created_at = $2::bigint AND id COLLATE \"C\" < $3)) "
            "ORDER BY created_at DESC, id COLLATE \"C\" DESC LIMIT $4::integer",
        {userId, after ? param(after->createdAt) : std::nullopt,
         after ? std::optional<std::string>(after->id) : std::nullopt, param(std::int64_t{limit})});
    std::vector<StoredSummary> result;
    for (int row = 0; row < rows.rows(); ++row) {
        result.push_back(pg::readSummary(rows, row));
    }
    return result;
}

} // namespace lumiquill::server
