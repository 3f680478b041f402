/*
 * Gives an import its view of the highlights table and saves everything it does in one
 * transaction. beginImport waits for the store's import turn, leases a connection and builds the
 * rows object, whose constructor takes the write lock and one change number; the session then does
 * its lookups and writes through that object. commit adds to the day's usage, commits and only
 * then announces the change. If it is never reached, the rows, the usage and the change number are
 * rolled back together.
 */
#include "store/import_rules.h"
#include "store/record_encoding.h"
#include "store/sqlite_connection.h"
#include "store/sqlite_rows.h"
#include "store/sqlite_store.h"

#include <functional>
#include <mutex>

namespace lumiquill::server {

using sqlite::Connection;
using sqlite::readHighlight;
using sqlite::Transaction;

namespace {

std::optional<std::int64_t> spanEnd(const std::optional<TextSpan>& span, bool first) {
    if (!span) {
        return std::nullopt;
    }
    return first ? span->first : span->last;
}

// Holds the store's import turn and a write connection with the write lock taken (IMMEDIATE) from the
// start: the lookups and the writes of the import see one state.
class SqliteImportRows final : public ImportRows {
public:
    // Members are built in the order they are declared, not in the order written here.
    // nextChangeSeq writes to the database and reads userId_, so changeSeq_ must stay declared
    // after both tx_ and userId_.
    SqliteImportRows(std::unique_lock<std::mutex> turn, ConnectionPool<Connection>::Lease lease,
                     std::string userId, std::function<void()> committed)
        : turn_(std::move(turn))
        , lease_(std::move(lease))
        , db_(*lease_)
        , tx_(db_, Transaction::Mode::Immediate)
        , userId_(std::move(userId))
        , committed_(std::move(committed))
        , changeSeq_(sqlite::nextChangeSeq(db_, userId_)) {}

    int importedOn(const std::string& day) override {
        auto query = db_.prepare("SELECT imported FROM daily_usage WHERE user_id = ?1 AND day = ?2");
        query.bind(1, userId_).bind(2, day);
        return query.step() ? static_cast<int>(query.integer(0)) : 0;
    }

    std::optional<StoredHighlight> withPassage(const std::string& passageKey) override {
        // `book_key IS NULL` is 0 for a row with a book and 1 for one without, so a row with a
        // book wins when both hold the passage.
        auto query = db_.prepare(std::string(kHighlightColumns) +
                                 "WHERE user_id = ?1 AND passage_key = ?2 ORDER BY book_key IS NULL LIMIT 1");
        query.bind(1, userId_).bind(2, passageKey);
        return query.step() ? std::optional(readHighlight(query)) : std::nullopt;
    }

    std::int64_t longestSpan(const std::string& bookKey) override {
        auto query = db_.prepare("SELECT COALESCE(MAX(location_end - location_start), 0) FROM highlights "
                                 "WHERE user_id = ?1 AND book_key = ?2");
        query.bind(1, userId_).bind(2, bookKey);
        return query.step() ? query.integer(0) : 0;
    }

    std::vector<StoredHighlight> meeting(const std::string& bookKey, TextSpan span,
                                         std::int64_t longest) override {
        // Two spans meet when each starts no later than the other ends. The lower bound on the
        // start only narrows the scan: for span 100 to 120 and `longest` 30, starts from 70 to 120
        // are read, so 75 to 102 is found. `longest` must be no less than the book's longest span,
        // or a long row that starts early is missed.
        auto query = db_.prepare(std::string(kHighlightColumns) +
                                 "WHERE user_id = ?1 AND book_key = ?2 AND location_start BETWEEN ?5 AND ?4 "
                                 "AND location_end >= ?3 ORDER BY location_start DESC");
        query.bind(1, userId_)
            .bind(2, bookKey)
            .bind(3, span.first)
            .bind(4, span.last)
            .bind(5, span.first - longest);
        std::vector<StoredHighlight> rows;
        while (query.step()) {
            rows.push_back(readHighlight(query));
        }
        return rows;
    }

    std::string insert(const NewHighlight& h, const std::string& bookKey, const std::string& passageKey,
                       const std::string& dedupeKey) override {
        // The keys go in as dedupe, passage, book, the reverse of this method's parameters; all
        // are strings, so the compiler would not notice a swap.
        return sqlite::insertHighlight(db_, userId_, h, {dedupeKey, passageKey, bookKey}, changeSeq_).id;
    }

    void update(const StoredHighlight& row, const std::string& passageKey,
                const std::string& dedupeKey) override {
        // The new change number brings the row up again in the change feed. A row without a book
        // is left as it was, with no error.
        db_.prepare("UPDATE highlights SET content = ?3, comment = ?4, created_at = ?5, location_start = ?6, "
                    "location_end = ?7, passage_key = ?8, dedupe_key = ?9, change_seq = ?10 "
                    "WHERE user_id = ?1 AND id = ?2 AND book_key IS NOT NULL")
            .bind(1, userId_)
            .bind(2, row.id)
            .bind(3, row.content)
            .bind(4, row.comment)
            .bind(5, row.createdAt)
            .bindInteger(6, spanEnd(row.span, true))
            .bindInteger(7, spanEnd(row.span, false))
            .bind(8, passageKey)
            .bind(9, dedupeKey)
            .bind(10, changeSeq_)
            .step();
    }

    // A row drops out of this query once setPassageKey has filled its key, so repeated calls work
    // through the rest.
    std::vector<StoredHighlight> unkeyed(int limit) override {
        auto query = db_.prepare(std::string(kHighlightColumns) +
                                 "WHERE user_id = ?1 AND passage_key IS NULL LIMIT ?2");
        query.bind(1, userId_).bind(2, std::int64_t{limit});
        std::vector<StoredHighlight> rows;
        while (query.step()) {
            rows.push_back(readHighlight(query));
        }
        return rows;
    }

    // change_seq is left alone, so filling in a key does not show up as a change to the highlight.
    void setPassageKey(const std::string& id, const std::string& passageKey) override {
        db_.prepare("UPDATE highlights SET passage_key = ?3 WHERE user_id = ?1 AND id = ?2")
            .bind(1, userId_)
            .bind(2, id)
            .bind(3, passageKey)
            .step();
    }

    void commit(const std::string& day, int added) override {
        if (added > 0) {
            // The usage is saved with the rows it counts: 5 already stored and 3 added make 8.
            db_.prepare("INSERT INTO daily_usage (user_id, day, imported) VALUES (?1, ?2, ?3) "
                        "ON CONFLICT (user_id, day) DO UPDATE SET imported = imported + ?3")
                .bind(1, userId_)
                .bind(2, day)
                .bind(3, std::int64_t{added})
                .step();
        }
        tx_.commit();
        // Announced earlier, the change could send a reader to look for rows it cannot see yet.
        committed_();
    }

private:
    // Declared first and so released last: the next import gets its turn when this one's
    // transaction has ended and its connection is back.
    std::unique_lock<std::mutex> turn_;
    ConnectionPool<Connection>::Lease lease_;
    Connection& db_;
    Transaction tx_; // after the lease: rolled back before the connection goes back
    std::string userId_;
    std::function<void()> committed_;
    std::int64_t changeSeq_; // the import's one number in the change feed
};

} // namespace

std::unique_ptr<ImportSession>
SqliteStore::beginImport(const std::string& userId, const DailyAllowance& allowance, UtcMillis receivedAt) {
    // Taken before acquire(), so an import waiting for its turn does not hold a connection.
    std::unique_lock turn(importTurn_);
    // The callback keeps its own copy of the user id, as the session outlives this call. It also
    // keeps `this`, so the store must outlive the session.
    auto rows = std::make_unique<SqliteImportRows>(std::move(turn), acquire(), userId,
                                                   [this, userId] { highlightChanges_.bump(userId); });
    return importSession(std::move(rows), allowance, receivedAt);
}

} // namespace lumiquill::server
