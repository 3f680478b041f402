#include "store/postgres_store.h"

#include "store/pg_connection.h"
#include "store/pg_rows.h"
#include "store/pg_schema.h"
#include "store/record_encoding.h"
#include "util/uuid.h"

namespace lumiquill::server {

using pg::Connection;
using pg::param;
using pg::Result;
using pg::Transaction;

namespace pg {

StoredHighlight readHighlight(const Result& rows, int row) {
    StoredHighlight h;
    h.id = rows.text(row, 0);
    h.content = rows.text(row, 1);
    h.createdAt = rows.integer(row, 2);
    h.source = rows.optionalText(row, 3);
    h.comment = rows.optionalText(row, 4);
    h.categories = fromJsonArray(rows.text(row, 5));
    h.tags = fromJsonArray(rows.text(row, 6));
    h.processed = rows.boolean(row, 7);
    h.bookTitle = rows.optionalText(row, 8);
    if (!rows.isNull(row, 9) && !rows.isNull(row, 10)) {
        h.span = TextSpan{rows.integer(row, 9), rows.integer(row, 10)};
    }
    h.favourite = rows.boolean(row, 11);
    return h;
}

std::string textArray(const std::vector<std::string>& items) {
    std::string out = "{";
    for (const auto& item : items) {
        out += out.size() > 1 ? ",\"" : "\"";
        for (const char c : item) {
            if (c == '"' || c == '\\') {
                out += '\\';
            }
            out += c;
        }
        out += '"';
    }
    return out + "}";
}

} // namespace pg

using pg::readHighlight;
using pg::textArray;

namespace {

std::optional<StoredHighlight> findByDedupeKey(Connection& db, const std::string& userId,
                                               const std::string& key) {
    const Result rows =
        db.run(std::string(kHighlightColumns) + "WHERE user_id = $1 AND dedupe_key = $2", {userId, key});
    if (rows.rows() == 0) {
        return std::nullopt;
    }
    return readHighlight(rows, 0);
}

struct LockedDay {
    int counted = 0;                         // highlights counted on the day so far
    std::optional<StoredHighlight> existing; // the user's highlight with the capture's dedupe key
    std::int64_t changeSeq = 0;              // the capture's number in the user's change feed
};

// Takes the capture's number in the user's change feed (its counter row first, as every write of the
// user's highlights does, so none of them waits for another the wrong way round), creates the user's
// counter row for the day if needed and locks it until the transaction ends, so inserts of one user and
// day take turns, and looks for the same capture stored before, in one round trip. The lookup reads the
// snapshot from before the lock was granted, so it can miss a duplicate committed meanwhile; the
// insert's conflict on the dedupe key catches that one.
LockedDay lockDayAndFindDuplicate(Connection& db, const std::string& userId, const std::string& day,
                                  const std::string& key) {
    const Result rows = db.run(
        std::string("WITH seq AS (") + pg::kNextChangeSeq +
            "), counter AS (INSERT INTO daily_usage (user_id, day) SELECT $1, $2 FROM seq ON CONFLICT "
            "(user_id, day) DO UPDATE SET highlights = daily_usage.highlights RETURNING highlights) SELECT "
            "h.id, h.content, h.created_at, h.source, h.comment, h.categories, h.tags, h.processed, "
            "h.book_title, h.location_start, h.location_end, h.favourite, counter.highlights, seq.last_seq "
            "FROM counter CROSS JOIN seq LEFT JOIN highlights h ON h.user_id = $1 AND h.dedupe_key = $3",
        {userId, day, key});
    LockedDay locked;
    locked.counted = static_cast<int>(rows.integer(0, 12));
    locked.changeSeq = rows.integer(0, 13);
    if (!rows.isNull(0, 0)) {
        locked.existing = readHighlight(rows, 0);
    }
    return locked;
}

// Inserts the highlight with its categories and counts it on the day's counter (locked by the
// caller), all in one statement sent with the COMMIT, so a capture costs one round trip here instead
// of one per row and another for the commit. Returns nullopt, having stored no highlight, when a
// concurrent request stored the same capture first (on another day's counter, so the lock did not
// order the two); the day's counter row may then stay, at the count it had.
std::optional<StoredHighlight> insertNewAndCommit(Transaction& tx, const std::string& userId,
                                                  const NewHighlight& h, const std::string& key,
                                                  const std::string& day, std::int64_t changeSeq) {
    StoredHighlight stored{newUuidV4(), h.content, h.createdAt, h.source, h.comment,
                           {},          h.tags,    h.processed, {},       {}};
    std::vector<std::string> families;
    for (const auto& category : h.categories) {
        stored.categories.push_back(category.code);
        families.push_back(category.family);
    }
    const Result inserted = tx.runAndCommit(
        "WITH stored AS ("
        "  INSERT INTO highlights (id, user_id, content, created_at, source, comment, tags, categories, "
        "  processed, received_at, dedupe_key, passage_key, change_seq) VALUES ($1, $2, $3, $4::bigint, "
        "  $5, $6, $7, $8, $9::boolean, $10::bigint, $11, $15, $16::bigint) "
        "  ON CONFLICT (user_id, dedupe_key) DO NOTHING RETURNING id"
        "), categorized AS ("
        "  INSERT INTO highlight_categories (highlight_id, position, code, family) "
        "  SELECT stored.id, (c.position - 1)::integer, c.code, c.family FROM stored, "
        "  unnest($12::text[], $13::text[]) WITH ORDINALITY AS c(code, family, position)"
        "), counted AS ("
        "  UPDATE daily_usage SET highlights = highlights + 1 WHERE user_id = $2 AND day = $14 "
        "  AND EXISTS (SELECT 1 FROM stored)"
        ") SELECT COUNT(*) FROM stored",
        {stored.id, userId, h.content, param(h.createdAt), h.source, h.comment, toJsonArray(h.tags),
         toJsonArray(stored.categories), param(h.processed), param(h.receivedAt), key,
         textArray(stored.categories), textArray(families), day, passageKey(h.source.value_or(""), h.content),
         param(changeSeq)});
    if (inserted.integer(0, 0) == 0) {
        return std::nullopt;
    }
    return stored;
}

} // namespace

PostgresStore::PostgresStore(const std::string& url, int connections) {
    auto first = std::make_unique<Connection>(url);
    pg::migrate(*first);
    pool_.add(std::move(first));
    for (int i = 1; i < connections; ++i) {
        pool_.add(std::make_unique<Connection>(url));
    }
}

PostgresStore::~PostgresStore() = default;

PostgresStore::Lease PostgresStore::acquire() {
    Lease lease = pool_.acquire();
    // A server restart drops every pooled connection; the next use reconnects instead of failing forever.
    lease->resetIfBroken();
    return lease;
}

int PostgresStore::schemaVersion() {
    auto lease = acquire();
    return static_cast<int>(
        (*lease).run("SELECT COALESCE(MAX(version), 0) FROM schema_version").integer(0, 0));
}

InsertResult PostgresStore::insertHighlight(const std::string& userId, const NewHighlight& highlight,
                                            const DailyAllowance& allowance) {
    auto lease = acquire();
    Connection& db = *lease;
    requireStorableText(highlight);
    const std::string key = dedupeKey(highlight);
    // Read committed with the day's counter row locked: the duplicate check, the allowance check and
    // the insert see one consistent state for this user and day. A stored duplicate and a capture
    // over the allowance roll back, so they change nothing, not even an empty counter row.
    Transaction tx(db);
    LockedDay day = lockDayAndFindDuplicate(db, userId, allowance.day, key);
    if (day.existing) {
        return {InsertOutcome::AlreadyStored, std::move(day.existing)};
    }
    if (allowance.max >= 0 && day.counted >= allowance.max) {
        return {InsertOutcome::OverLimit, std::nullopt};
    }
    std::optional<StoredHighlight> stored =
        insertNewAndCommit(tx, userId, highlight, key, allowance.day, day.changeSeq);
    if (!stored) {
        return {InsertOutcome::AlreadyStored, findByDedupeKey(db, userId, key)};
    }
    return {InsertOutcome::Created, std::move(stored)};
}

std::vector<StoredHighlight> PostgresStore::highlightsCreatedIn(const std::string& userId, TimeRange range) {
    auto lease = acquire();
    // Byte order on the id, as SQLite compares text, whatever collation the database has.
    const Result rows =
        (*lease).run(std::string(kHighlightColumns) +
                         "WHERE user_id = $1 AND created_at >= $2::bigint AND created_at < "
                         "$3::bigint ORDER BY created_at DESC, received_at DESC, id COLLATE \"C\"",
                     {userId, param(range.begin), param(range.end)});
    std::vector<StoredHighlight> result;
    for (int row = 0; row < rows.rows(); ++row) {
        result.push_back(readHighlight(rows, row));
    }
    return result;
}

std::vector<StoredHighlight>
PostgresStore::highlightsPage(const std::string& userId, const std::optional<PageCursor>& after, int limit) {
    auto lease = acquire();
    // Byte order on the id, as SQLite compares text. Without a cursor every row comes first.
    const Result rows = (*lease).run(
        std::string(kHighlightColumns) +
            "WHERE user_id = $1 AND ($2::bigint IS NULL OR created_at < $2::bigint OR "
            "(created_at = $2::bigint AND id COLLATE \"C\" < $3)) "
            "ORDER BY created_at DESC, id COLLATE \"C\" DESC LIMIT $4::integer",
        {userId, after ? param(after->createdAt) : std::nullopt,
         after ? std::optional<std::string>(after->id) : std::nullopt, param(std::int64_t{limit})});
    std::vector<StoredHighlight> result;
    for (int row = 0; row < rows.rows(); ++row) {
        result.push_back(readHighlight(rows, row));
    }
    return result;
}

std::optional<StoredHighlight> PostgresStore::findHighlight(const std::string& userId,
                                                            const std::string& id) {
    auto lease = acquire();
    const Result rows =
        (*lease).run(std::string(kHighlightColumns) + "WHERE user_id = $1 AND id = $2", {userId, id});
    if (rows.rows() == 0) {
        return std::nullopt;
    }
    return readHighlight(rows, 0);
}

std::optional<StoredHighlight>
PostgresStore::updateHighlight(const std::string& userId, const std::string& id, const HighlightEdit& edit) {
    auto lease = acquire();
    Connection& db = *lease;
    Transaction tx(db);
    const std::int64_t changeSeq = pg::nextChangeSeq(db, userId);
    const Result found =
        db.run(std::string(kHighlightColumns) + "WHERE user_id = $1 AND id = $2 FOR UPDATE", {userId, id});
    if (found.rows() == 0) {
        return std::nullopt;
    }
    StoredHighlight row = applyEdit(readHighlight(found, 0), edit);
    requireStorableText(row);
    db.run("UPDATE highlights SET content = $3, source = $4, comment = $5, tags = $6, categories = $7, "
           "processed = $8::boolean, change_seq = $9::bigint WHERE user_id = $1 AND id = $2",
           {userId, id, row.content, row.source, row.comment, toJsonArray(row.tags),
            toJsonArray(row.categories), param(row.processed), param(changeSeq)});
    if (edit.categories) {
        std::vector<std::string> codes;
        std::vector<std::string> families;
        for (const auto& category : *edit.categories) {
            codes.push_back(category.code);
            families.push_back(category.family);
        }
        db.run("DELETE FROM highlight_categories WHERE highlight_id = $1", {id});
        db.run("INSERT INTO highlight_categories (highlight_id, position, code, family) "
               "SELECT $1, (c.position - 1)::integer, c.code, c.family FROM "
               "unnest($2::text[], $3::text[]) WITH ORDINALITY AS c(code, family, position)",
               {id, textArray(codes), textArray(families)});
    }
    tx.commit();
    return row;
}

bool PostgresStore::deleteHighlight(const std::string& userId, const std::string& id, UtcMillis now) {
    auto lease = acquire();
    Connection& db = *lease;
    Transaction tx(db);
    const std::int64_t changeSeq = pg::nextChangeSeq(db, userId);
    if (!pg::deleteRemembered(db, userId, id, changeSeq, now)) {
        return false;
    }
    tx.runAndCommit(pg::kForgetOldDeletions, {userId, param(now - kDeletionsRemembered)});
    return true;
}

FamilyTotals PostgresStore::highlightTotals(const std::string& userId) {
    auto lease = acquire();
    Connection& db = *lease;
    FamilyTotals totals;
    // Both counts from one snapshot; a read-only snapshot transaction never fails to serialise.
    Transaction tx(db, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    const Result perFamily =
        db.run("SELECT c.family, COUNT(DISTINCT c.highlight_id) FROM highlight_categories c "
               "JOIN highlights h ON h.id = c.highlight_id WHERE h.user_id = $1 GROUP BY c.family",
               {userId});
    for (int row = 0; row < perFamily.rows(); ++row) {
        totals.perFamily[perFamily.text(row, 0)] = static_cast<int>(perFamily.integer(row, 1));
    }
    totals.total = static_cast<int>(
        db.run("SELECT COUNT(*) FROM highlights WHERE user_id = $1", {userId}).integer(0, 0));
    tx.commit();
    return totals;
}

DailyUsage PostgresStore::dailyUsage(const std::string& userId, const std::string& day) {
    auto lease = acquire();
    const Result rows = (*lease).run(
        "SELECT highlights, summaries FROM daily_usage WHERE user_id = $1 AND day = $2", {userId, day});
    if (rows.rows() == 0) {
        return {};
    }
    return {static_cast<int>(rows.integer(0, 0)), static_cast<int>(rows.integer(0, 1))};
}

void PostgresStore::addSupportMessage(const std::string& userId, SupportKind kind,
                                      const std::string& fieldsJson, UtcMillis receivedAt) {
    auto lease = acquire();
    (*lease).run("INSERT INTO support_messages (id, user_id, kind, fields, received_at) "
                 "VALUES ($1, $2, $3, $4, $5::bigint)",
                 {newUuidV4(), userId, std::string(supportKindName(kind)), fieldsJson, param(receivedAt)});
}

void PostgresStore::deleteAccount(const std::string& userId, const std::string& today) {
    auto lease = acquire();
    Connection& db = *lease;
    Transaction tx(db);
    pg::forgetChanges(db, userId);
    for (const char* sql :
         {"DELETE FROM highlights WHERE user_id = $1",
          "DELETE FROM daily_usage WHERE user_id = $1 AND day <> $2",
          "DELETE FROM notification_settings WHERE user_id = $1",
          "DELETE FROM support_messages WHERE user_id = $1", "DELETE FROM summaries WHERE user_id = $1",
          "DELETE FROM jobs WHERE user_id = $1", "DELETE FROM scheduled_mails WHERE user_id = $1",
          "DELETE FROM email_confirmations WHERE user_id = $1",
          "DELETE FROM email_confirmation_tokens WHERE user_id = $1",
          "DELETE FROM review_states WHERE user_id = $1", "DELETE FROM review_choices WHERE user_id = $1",
          "DELETE FROM review_answers WHERE user_id = $1", "DELETE FROM review_mails WHERE user_id = $1"}) {
        if (std::string_view(sql).find("$2") != std::string_view::npos) {
            db.run(sql, {userId, today});
        } else {
            db.run(sql, {userId});
        }
    }
    tx.commit();
}

} // namespace lumiquill::server
