/*
 * Keeps users' highlights in SQLite, with their category rows, daily counts and change numbers,
 * and opens the connections this takes. A capture runs inside a shared group commit, while edits
 * and deletions lease a pooled connection and open their own immediate transaction. These three
 * draw a change number in the transaction that changes the row, and raise the user's in-memory
 * version only after the commit. If the version rose earlier, a reader could pair the new version
 * with the old rows. The row helpers in the sqlite namespace open no transaction, so their callers
 * must hold one.
 */
#include "store/sqlite_store.h"

#include "store/record_encoding.h"
#include "store/search_text.h"
#include "store/sqlite_connection.h"
#include "store/sqlite_rows.h"
#include "store/sqlite_schema.h"
#include "util/uuid.h"

#include <limits>

namespace lumiquill::server {

using sqlite::Connection;
using sqlite::Statement;
using sqlite::Transaction;

namespace sqlite {

// Reads by position, so a SELECT passed here must list its columns in exactly this order. The
// search query does so too and puts its score after them, at index 12. A column inserted in the
// middle shifts every later index.
StoredHighlight readHighlight(const Statement& row) {
    StoredHighlight h;
    h.id = row.text(0);
    h.content = row.text(1);
    h.createdAt = row.integer(2);
    h.source = row.optionalText(3);
    h.comment = row.optionalText(4);
    h.categories = fromJsonArray(row.text(5));
    h.tags = fromJsonArray(row.text(6));
    h.processed = row.integer(7) != 0;
    h.bookTitle = row.optionalText(8);
    // A span needs both ends: a row with only a start or only an end gives a highlight without a
    // span.
    if (!row.isNull(9) && !row.isNull(10)) {
        h.span = TextSpan{row.integer(9), row.integer(10)};
    }
    h.favourite = row.integer(11) != 0;
    return h;
}

// Writes the highlight row and then its category rows as separate statements, so the caller's
// transaction is what keeps them together. The returned record is built from the input and the new
// id, without reading the row back. The favourite column is not named in the INSERT and takes its
// default.
StoredHighlight insertHighlight(Connection& db, const std::string& userId, const NewHighlight& h,
                                const HighlightKeys& keys, std::int64_t changeSeq) {
    // The values are matched to the struct's fields by position, so a change in the field order
    // must be repeated here. The empty braces are the categories, filled in just below.
    StoredHighlight stored{newUuidV4(), h.content, h.createdAt, h.source,    h.comment,
                           {},          h.tags,    h.processed, h.bookTitle, h.span};
    // The record and the JSON column hold only the codes; the family is written only to
    // highlight_categories, where highlightTotals groups by it.
    for (const auto& category : h.categories) {
        stored.categories.push_back(category.code);
    }
    db.prepare(
          "INSERT INTO highlights (id, user_id, content, created_at, source, comment, tags, categories, "
          "processed, received_at, dedupe_key, passage_key, book_key, book_title, location_start, "
          "location_end, change_seq) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, "
          "?15, ?16, ?17)")
        .bind(1, stored.id)
        .bind(2, userId)
        .bind(3, h.content)
        .bind(4, h.createdAt)
        .bind(5, h.source)
        .bind(6, h.comment)
        .bind(7, toJsonArray(h.tags))
        .bind(8, toJsonArray(stored.categories))
        .bind(9, std::int64_t{h.processed ? 1 : 0})
        .bind(10, h.receivedAt)
        .bind(11, keys.dedupe)
        .bind(12, keys.passage)
        .bind(13, keys.book)
        .bind(14, h.bookTitle)
        .bindInteger(15, h.span ? std::optional(h.span->first) : std::nullopt)
        .bindInteger(16, h.span ? std::optional(h.span->last) : std::nullopt)
        .bind(17, changeSeq)
        .step();
    insertCategories(db, stored.id, h.categories);
    return stored;
}

// Stores the list order as position, counted from 0: two categories get positions 0 and 1. It only
// adds rows, so a caller replacing a list must delete the old rows first, as updateHighlight does.
// An empty list writes nothing.
void insertCategories(Connection& db, const std::string& highlightId,
                      const std::vector<Category>& categories) {
    for (std::size_t i = 0; i < categories.size(); ++i) {
        db.prepare("INSERT INTO highlight_categories (highlight_id, position, code, family) VALUES (?1, ?2, "
                   "?3, ?4)")
            .bind(1, highlightId)
            .bind(2, static_cast<std::int64_t>(i))
            .bind(3, categories[i].code)
            .bind(4, categories[i].family)
            .step();
    }
}

} // namespace sqlite

using sqlite::readHighlight;

namespace {

// The key is matched within one user's rows, so two users can each store the same passage.
std::optional<StoredHighlight> findByDedupeKey(Connection& db, const std::string& userId,
                                               const std::string& key) {
    auto query = db.prepare(std::string(kHighlightColumns) + "WHERE user_id = ?1 AND dedupe_key = ?2");
    query.bind(1, userId).bind(2, key);
    if (!query.step()) {
        return std::nullopt;
    }
    return readHighlight(query);
}

// A day without a row counts as 0, since the row is created by the first count of that day.
int highlightsCountedOn(Connection& db, const std::string& userId, const std::string& day) {
    auto query = db.prepare("SELECT highlights FROM daily_usage WHERE user_id = ?1 AND day = ?2");
    query.bind(1, userId).bind(2, day);
    return query.step() ? static_cast<int>(query.integer(0)) : 0;
}

// Must run inside the caller's write transaction, because the change number and the row carrying
// it have to be committed together. A missing source enters the passage key as empty text, and the
// book key stays null.
StoredHighlight insertNew(Connection& db, const std::string& userId, const NewHighlight& h,
                          const std::string& key) {
    const std::int64_t changeSeq = sqlite::nextChangeSeq(db, userId);
    return sqlite::insertHighlight(
        db, userId, h, {key, passageKey(h.source.value_or(""), h.content), std::nullopt}, changeSeq);
}

// The first highlight of a day creates the row with 1, and later ones add 1 to it. It belongs in
// the same transaction as the insert, or the count could drift from what was stored. Deleting a
// highlight through deleteHighlight does not lower it.
void countHighlight(Connection& db, const std::string& userId, const std::string& day) {
    db.prepare("INSERT INTO daily_usage (user_id, day, highlights) VALUES (?1, ?2, 1) "
               "ON CONFLICT (user_id, day) DO UPDATE SET highlights = highlights + 1")
        .bind(1, userId)
        .bind(2, day)
        .step();
}

} // namespace

namespace {

// The hooks are given by position: begin, commit and roll back the group, then open, keep and undo
// one capture. The savepoint lets a single capture be undone while the others in the group stay in
// the transaction.
GroupCommit<sqlite::Connection>::Hooks groupCommitHooks() {
    return {
        [](Connection& db) { db.exec("BEGIN IMMEDIATE"); },
        [](Connection& db) { db.exec("COMMIT"); },
        [](Connection& db) { db.exec("ROLLBACK"); },
        [](Connection& db) { db.exec("SAVEPOINT capture"); },
        [](Connection& db) { db.exec("RELEASE capture"); },
        [](Connection& db) {
            // ROLLBACK TO undoes the changes but leaves the savepoint open, so it must be released
            // as well before the next capture opens one of the same name.
            db.exec("ROLLBACK TO capture");
            db.exec("RELEASE capture");
        },
    };
}

// Every connection can run the search index's triggers, which write text through search_text().
std::unique_ptr<Connection> openConnection(const std::string& path) {
    auto connection = std::make_unique<Connection>(path);
    // SQLite functions belong to one connection, so this is repeated for every connection opened.
    // Searches turn Chinese and Japanese words into pairs with the same cjkPairsText; if the two
    // differed, such words would no longer match the index.
    connection->defineTextFunction("search_text", [](std::string_view text) { return cjkPairsText(text); });
    return connection;
}

} // namespace

// The lock file member is constructed before the body opens a connection. Members are destroyed in
// reverse order of declaration, so it also outlives the pooled and the per-thread connections.
SqliteStore::SqliteStore(const std::string& path, int connections)
    : path_(path)
    , fileLock_(path + ".lock")
    , captures_(groupCommitHooks()) {
    auto first = openConnection(path);
    // WAL lets readers proceed while one writer commits; the mode is stored in the file.
    first->exec("PRAGMA journal_mode = WAL");
    // Runs before the other connections are opened, so they start on the finished schema.
    sqlite::migrate(*first);
    pool_.add(std::move(first));
    // Starts at 1 because the first connection is already in the pool: a value of 4 adds three
    // more, and a value of 0 or 1 still leaves one.
    for (int i = 1; i < connections; ++i) {
        pool_.add(openConnection(path));
    }
}

// Defined here because the header only declares Connection, and destroying the owned connections
// needs the complete type.
SqliteStore::~SqliteStore() = default;

SqliteStore::Lease SqliteStore::acquire() {
    return pool_.acquire();
}

// The mutex guards the map, not the connection, which is used after the lock is released. That
// works because the entry is keyed by the calling thread, and the returned reference points to the
// heap object, which stays put when the map grows. If opening throws, the entry stays null and the
// next call tries again.
Connection& SqliteStore::reader() {
    std::lock_guard lock(readersMutex_);
    auto& connection = readers_[std::this_thread::get_id()];
    if (!connection) {
        connection = openConnection(path_);
        // SQLite refuses changes to the database on this connection from here on, so writes have
        // to go through acquire().
        connection->exec("PRAGMA query_only = ON");
    }
    return *connection;
}

// An aggregate without GROUP BY yields one row even for an empty table, so the step needs no
// check; COALESCE turns the null maximum into 0.
int SqliteStore::schemaVersion() {
    auto lease = acquire();
    auto query = (*lease).prepare("SELECT COALESCE(MAX(version), 0) FROM schema_version");
    query.step();
    return static_cast<int>(query.integer(0));
}

InsertResult SqliteStore::insertHighlight(const std::string& userId, const NewHighlight& highlight,
                                          const DailyAllowance& allowance) {
    requireStorableText(highlight);
    const std::string key = dedupeKey(highlight);
    // The group's transaction takes the write lock up front (IMMEDIATE), so the duplicate check, the
    // allowance check and the insert see one consistent state; the unique index is the last line of
    // defence. This call returns once the group's commit has synced.
    InsertResult result{InsertOutcome::OverLimit, std::nullopt};
    captures_.run(
        [&](Connection& db) {
            // The duplicate check comes before the allowance, so sending a stored highlight again
            // returns it even when the day's allowance is used up, and does not count.
            if (auto existing = findByDedupeKey(db, userId, key)) {
                result = {InsertOutcome::AlreadyStored, std::move(existing)};
                return;
            }
            // A negative maximum means no limit. With a maximum of 50, a count of 49 still stores
            // and becomes 50, after which the next new highlight is refused; a maximum of 0
            // refuses every new one.
            if (allowance.max >= 0 && highlightsCountedOn(db, userId, allowance.day) >= allowance.max) {
                return;
            }
            StoredHighlight stored = insertNew(db, userId, highlight, key);
            countHighlight(db, userId, allowance.day);
            result = {InsertOutcome::Created, std::move(stored)};
        },
        [this] { return acquire(); });
    // A duplicate or a refused capture changes no highlight, so the version stays as it was.
    if (result.outcome == InsertOutcome::Created) {
        highlightChanges_.bump(userId);
    }
    return result;
}

// The range includes its begin and excludes its end, so two ranges that meet at an instant never
// both return the same highlight. Highlights created at the same instant come latest received
// first, then by id.
std::vector<StoredHighlight> SqliteStore::highlightsCreatedIn(const std::string& userId, TimeRange range) {
    Connection& db = reader();
    auto query = db.prepare(std::string(kHighlightColumns) +
                            "WHERE user_id = ?1 AND created_at >= ?2 AND created_at < ?3 "
                            "ORDER BY created_at DESC, received_at DESC, id");
    query.bind(1, userId).bind(2, range.begin).bind(3, range.end);
    std::vector<StoredHighlight> result;
    while (query.step()) {
        result.push_back(readHighlight(query));
    }
    return result;
}

// Continues strictly after the cursor's row in the order of the query. After a cursor at instant
// 1000 with id "b", a row at 1000 with id "a" follows, then rows older than 1000. The id makes the
// order total, so equal instants across a page boundary are neither repeated nor skipped.
std::vector<StoredHighlight> SqliteStore::highlightsPage(const std::string& userId,
                                                         const std::optional<PageCursor>& after, int limit) {
    auto lease = acquire();
    // Without a cursor, one past the largest instant and an id: every row comes first.
    auto query = (*lease).prepare(std::string(kHighlightColumns) +
                                  "WHERE user_id = ?1 AND (created_at < ?2 OR (created_at = ?2 AND id < ?3)) "
                                  "ORDER BY created_at DESC, id DESC LIMIT ?4");
    query.bind(1, userId)
        .bind(2, after ? after->createdAt : std::numeric_limits<UtcMillis>::max())
        .bind(3, after ? after->id : std::string())
        .bind(4, std::int64_t{limit});
    std::vector<StoredHighlight> result;
    while (query.step()) {
        result.push_back(readHighlight(query));
    }
    return result;
}

// An id that belongs to another user gives the same empty result as an unknown one.
std::optional<StoredHighlight> SqliteStore::findHighlight(const std::string& userId, const std::string& id) {
    Connection& db = reader();
    auto query = db.prepare(std::string(kHighlightColumns) + "WHERE user_id = ?1 AND id = ?2");
    query.bind(1, userId).bind(2, id);
    if (!query.step()) {
        return std::nullopt;
    }
    return readHighlight(query);
}

// Reads the row, merges the edit and writes the row back. The immediate transaction takes the
// write lock before the read, so no other writer can change the row in between and have its change
// overwritten.
std::optional<StoredHighlight> SqliteStore::updateHighlight(const std::string& userId, const std::string& id,
                                                            const HighlightEdit& edit) {
    auto lease = acquire();
    Connection& db = *lease;
    Transaction tx(db, Transaction::Mode::Immediate);
    auto query = db.prepare(std::string(kHighlightColumns) + "WHERE user_id = ?1 AND id = ?2");
    query.bind(1, userId).bind(2, id);
    if (!query.step()) {
        return std::nullopt;
    }
    StoredHighlight row = applyEdit(readHighlight(query), edit);
    // Checks the merged row rather than the edit, since the merged row is what gets stored.
    requireStorableText(row);
    const std::int64_t changeSeq = sqlite::nextChangeSeq(db, userId);
    // The dedupe key is not among the columns set, so sending the original capture again still
    // finds this row after its text was edited.
    db.prepare("UPDATE highlights SET content = ?3, source = ?4, comment = ?5, tags = ?6, categories = ?7, "
               "processed = ?8, change_seq = ?9 WHERE user_id = ?1 AND id = ?2")
        .bind(1, userId)
        .bind(2, id)
        .bind(3, row.content)
        .bind(4, row.source)
        .bind(5, row.comment)
        .bind(6, toJsonArray(row.tags))
        .bind(7, toJsonArray(row.categories))
        .bind(8, std::int64_t{row.processed ? 1 : 0})
        .bind(9, changeSeq)
        .step();
    // An edit without categories leaves these rows alone. Otherwise the whole list is replaced,
    // with positions starting at 0 again, and an empty list removes them all.
    if (edit.categories) {
        db.prepare("DELETE FROM highlight_categories WHERE highlight_id = ?1").bind(1, id).step();
        sqlite::insertCategories(db, id, *edit.categories);
    }
    tx.commit();
    highlightChanges_.bump(userId);
    return row;
}

bool SqliteStore::deleteHighlight(const std::string& userId, const std::string& id, UtcMillis now) {
    auto lease = acquire();
    Connection& db = *lease;
    Transaction tx(db, Transaction::Mode::Immediate);
    db.prepare("DELETE FROM highlights WHERE user_id = ?1 AND id = ?2").bind(1, userId).bind(2, id).step();
    // The count is that of the latest DELETE, so it must be read before another statement changes
    // rows. Zero means the user has no such highlight, and neither a change number nor a version
    // is used up.
    if (db.changes() == 0) {
        return false;
    }
    // The deletion gets a change number of its own in the same transaction, so the row cannot
    // vanish without its record.
    sqlite::rememberDeletion(db, userId, id, sqlite::nextChangeSeq(db, userId), now);
    tx.commit();
    highlightChanges_.bump(userId);
    return true;
}

// A highlight counts once per family, however many of its codes fall in it, and once in the total.
// With one highlight holding two codes of family X, one holding X and Y, and one without
// categories, X is 2, Y is 1 and the total 3. So the families need not add up to the total, and a
// family without highlights is missing from the map.
FamilyTotals SqliteStore::highlightTotals(const std::string& userId) {
    Connection& db = reader();
    FamilyTotals totals;
    Transaction tx(db, Transaction::Mode::Deferred); // both counts from one snapshot
    auto perFamily =
        db.prepare("SELECT c.family, COUNT(DISTINCT c.highlight_id) FROM highlight_categories c "
                   "JOIN highlights h ON h.id = c.highlight_id WHERE h.user_id = ?1 GROUP BY c.family");
    perFamily.bind(1, userId);
    while (perFamily.step()) {
        totals.perFamily[perFamily.text(0)] = static_cast<int>(perFamily.integer(1));
    }
    auto all = db.prepare("SELECT COUNT(*) FROM highlights WHERE user_id = ?1");
    all.bind(1, userId).step();
    totals.total = static_cast<int>(all.integer(0));
    tx.commit();
    return totals;
}

DailyUsage SqliteStore::dailyUsage(const std::string& userId, const std::string& day) {
    Connection& db = reader();
    auto query = db.prepare("SELECT highlights, summaries FROM daily_usage WHERE user_id = ?1 AND day = ?2");
    query.bind(1, userId).bind(2, day);
    // No row means nothing was counted that day, which is returned as zeros.
    if (!query.step()) {
        return {};
    }
    return {static_cast<int>(query.integer(0)), static_cast<int>(query.integer(1))};
}

void SqliteStore::addSupportMessage(const std::string& userId, SupportKind kind,
                                    const std::string& fieldsJson, UtcMillis receivedAt) {
    auto lease = acquire();
    (*lease)
        .prepare("INSERT INTO support_messages (id, user_id, kind, fields, received_at) VALUES (?1, ?2, ?3, "
                 "?4, ?5)")
        .bind(1, newUuidV4())
        .bind(2, userId)
        .bind(3, std::string_view(supportKindName(kind)))
        .bind(4, fieldsJson)
        .bind(5, receivedAt)
        .step();
}

// Removes the user's rows in one transaction, so a failure midway does not leave half an account.
// Today's usage row is kept: what was used today still counts if the same user id stores again on
// that day.
void SqliteStore::deleteAccount(const std::string& userId, const std::string& today) {
    auto lease = acquire();
    Connection& db = *lease;
    Transaction tx(db, Transaction::Mode::Immediate);
    for (const char* sql :
         {"DELETE FROM highlights WHERE user_id = ?1",
          "DELETE FROM daily_usage WHERE user_id = ?1 AND day <> ?2",
          "DELETE FROM notification_settings WHERE user_id = ?1",
          "DELETE FROM support_messages WHERE user_id = ?1", "DELETE FROM summaries WHERE user_id = ?1",
          "DELETE FROM jobs WHERE user_id = ?1", "DELETE FROM scheduled_mails WHERE user_id = ?1",
          "DELETE FROM email_confirmations WHERE user_id = ?1",
          "DELETE FROM email_confirmation_tokens WHERE user_id = ?1",
          "DELETE FROM review_states WHERE user_id = ?1", "DELETE FROM review_choices WHERE user_id = ?1",
          "DELETE FROM review_answers WHERE user_id = ?1", "DELETE FROM review_mails WHERE user_id = ?1"}) {
        auto statement = db.prepare(sql);
        statement.bind(1, userId);
        // SQLite rejects a value for a parameter the statement does not have, so the day is bound
        // only where ?2 occurs. The user is bound unconditionally, so a statement added to the
        // list must use ?1.
        if (std::string_view(sql).find("?2") != std::string_view::npos) {
            statement.bind(2, today);
        }
        statement.step();
    }
    sqlite::forgetChanges(db, userId);
    tx.commit();
    // The version is raised, not reset, so a result remembered under an earlier version cannot
    // match again.
    highlightChanges_.bump(userId);
}

} // namespace lumiquill::server
