#include "store/import_rules.h"
#include "store/pg_connection.h"
#include "store/pg_rows.h"
#include "store/postgres_store.h"
#include "store/record_encoding.h"
#include "util/uuid.h"

namespace lumiquill::server {

using pg::Connection;
using pg::param;
using pg::readHighlight;
using pg::Result;
using pg::textArray;
using pg::Transaction;

namespace {

std::vector<StoredHighlight> readHighlights(const Result& rows) {
    std::vector<StoredHighlight> out;
    for (int row = 0; row < rows.rows(); ++row) {
        out.push_back(readHighlight(rows, row));
    }
    return out;
}

// A bigint[] parameter.
pg::Param integerArray(const std::vector<std::int64_t>& items) {
    std::string out = "{";
    for (const std::int64_t item : items) {
        out += out.size() > 1 ? "," : "";
        out += std::to_string(item);
    }
    return out + "}";
}

// Rows selected as kHighlightColumns and then the key they were looked up by.
std::vector<FoundRow> foundRows(const Result& rows) {
    constexpr int kKeyColumn = 12; // after kHighlightColumns' twelve
    std::vector<FoundRow> out;
    for (int row = 0; row < rows.rows(); ++row) {
        out.push_back({rows.text(row, kKeyColumn), readHighlight(rows, row)});
    }
    return out;
}

pg::Param spanEnd(const std::optional<TextSpan>& span, bool first) {
    if (!span) {
        return std::nullopt;
    }
    return param(std::int64_t{first ? span->first : span->last});
}

// One connection and transaction for the whole import. Imports of one user take turns on a lock of
// their own, so two of them never add the same passage at once; the import's number in the change feed,
// taken next, makes the user's other writes (captures, edits, deletions) wait for its commit.
class PostgresImportRows final : public ImportRows {
public:
    PostgresImportRows(ConnectionPool<Connection>::Lease lease, std::string userId)
        : lease_(std::move(lease))
        , db_(*lease_)
        , tx_(db_)
        , userId_(std::move(userId)) {
        db_.run("SELECT pg_advisory_xact_lock(hashtextextended('import ' || $1::text, 0))", {userId_});
        changeSeq_ = pg::nextChangeSeq(db_, userId_);
    }

    int importedOn(const std::string& day) override {
        const Result rows =
            lookup("SELECT imported FROM daily_usage WHERE user_id = $1 AND day = $2", {userId_, day});
        return rows.rows() == 0 ? 0 : static_cast<int>(rows.integer(0, 0));
    }

    std::optional<StoredHighlight> withPassage(const std::string& passageKey) override {
        const Result rows = lookup(std::string(kHighlightColumns) + "WHERE user_id = $1 AND passage_key = $2 "
                                                                    "ORDER BY book_key IS NULL LIMIT 1",
                                   {userId_, passageKey});
        return rows.rows() == 0 ? std::nullopt : std::optional(readHighlight(rows, 0));
    }

    std::int64_t longestSpan(const std::string& bookKey) override {
        const Result rows = lookup("SELECT COALESCE(MAX(location_end - location_start), 0) FROM highlights "
                                   "WHERE user_id = $1 AND book_key = $2",
                                   {userId_, bookKey});
        return rows.integer(0, 0);
    }

    std::vector<StoredHighlight> meeting(const std::string& bookKey, TextSpan span,
                                         std::int64_t longest) override {
        return readHighlights(
            lookup(std::string(kHighlightColumns) +
                       "WHERE user_id = $1 AND book_key = $2 AND location_start BETWEEN "
                       "$5::bigint AND $4::bigint AND location_end >= $3::bigint "
                       "ORDER BY location_start DESC",
                   {userId_, bookKey, param(span.first), param(span.last), param(span.first - longest)}));
    }

    std::vector<FoundRow> withPassages(const std::vector<std::string>& passageKeys) override {
        return foundRows(lookup("SELECT s.*, q.key FROM unnest($2::text[]) AS q(key), LATERAL (" +
                                    std::string(kHighlightColumns) +
                                    "WHERE user_id = $1 AND passage_key = q.key) AS s",
                                {userId_, textArray(passageKeys)}));
    }

    std::vector<FoundRow> meetingAny(const std::vector<SpanLookup>& lookups) override {
        std::vector<std::string> books;
        std::vector<std::int64_t> firsts;
        std::vector<std::int64_t> lasts;
        std::vector<std::int64_t> lows;
        for (const SpanLookup& lookup : lookups) {
            books.push_back(lookup.bookKey);
            firsts.push_back(lookup.span.first);
            lasts.push_back(lookup.span.last);
            lows.push_back(lookup.span.first - lookup.longest);
        }
        return foundRows(lookup(
            "SELECT s.*, q.book FROM unnest($2::text[], $3::bigint[], $4::bigint[], $5::bigint[]) AS "
            "q(book, first, last, low), LATERAL (" +
                std::string(kHighlightColumns) +
                "WHERE user_id = $1 AND book_key = q.book AND location_start BETWEEN q.low AND q.last "
                "AND location_end >= q.first) AS s",
            {userId_, textArray(books), integerArray(firsts), integerArray(lasts), integerArray(lows)}));
    }

    std::string insert(const NewHighlight& h, const std::string& bookKey, const std::string& passageKey,
                       const std::string& dedupeKey) override {
        std::vector<std::string> codes;
        std::vector<std::string> families;
        for (const auto& category : h.categories) {
            codes.push_back(category.code);
            families.push_back(category.family);
        }
        std::string id = newUuidV4();
        // The highlight and its categories in one statement, sent with the next record's lookup: an
        // import sends thousands of them.
        db_.defer(
            "WITH stored AS ("
            "  INSERT INTO highlights (id, user_id, content, created_at, source, comment, tags, categories, "
            "  processed, received_at, dedupe_key, passage_key, book_key, book_title, location_start, "
            "  location_end, change_seq) VALUES ($1, $2, $3, $4::bigint, $5, $6, $7, $8, $9::boolean, "
            "  $10::bigint, $11, $12, $13, $14, $15::bigint, $16::bigint, $19::bigint) RETURNING id"
            ") INSERT INTO highlight_categories (highlight_id, position, code, family) "
            "SELECT stored.id, (c.position - 1)::integer, c.code, c.family FROM stored, "
            "unnest($17::text[], $18::text[]) WITH ORDINALITY AS c(code, family, position)",
            {id, userId_, h.content, param(h.createdAt), h.source, h.comment, toJsonArray(h.tags),
             toJsonArray(codes), param(h.processed), param(h.receivedAt), dedupeKey, passageKey, bookKey,
             h.bookTitle, spanEnd(h.span, true), spanEnd(h.span, false), textArray(codes),
             textArray(families), param(changeSeq_)});
        return id;
    }

    void update(const StoredHighlight& row, const std::string& passageKey,
                const std::string& dedupeKey) override {
        db_.defer(
            "UPDATE highlights SET content = $3, comment = $4, created_at = $5::bigint, location_start = "
            "$6::bigint, location_end = $7::bigint, passage_key = $8, dedupe_key = $9, "
            "change_seq = $10::bigint WHERE user_id = $1 AND id = $2 AND book_key IS NOT NULL",
            {userId_, row.id, row.content, row.comment, param(row.createdAt), spanEnd(row.span, true),
             spanEnd(row.span, false), passageKey, dedupeKey, param(changeSeq_)});
    }

    std::vector<StoredHighlight> unkeyed(int limit) override {
        return readHighlights(lookup(std::string(kHighlightColumns) +
                                         "WHERE user_id = $1 AND passage_key IS NULL LIMIT "
                                         "$2::integer",
                                     {userId_, param(std::int64_t{limit})}));
    }

    void setPassageKey(const std::string& id, const std::string& passageKey) override {
        db_.defer("UPDATE highlights SET passage_key = $3 WHERE user_id = $1 AND id = $2",
                  {userId_, id, passageKey});
    }

    void commit(const std::string& day, int added) override {
        tx_.runAndCommit(
            "INSERT INTO daily_usage (user_id, day, imported) VALUES ($1, $2, $3::integer) "
            "ON CONFLICT (user_id, day) DO UPDATE SET imported = daily_usage.imported + $3::integer",
            {userId_, day, param(std::int64_t{added})});
    }

private:
    // The rows an import adds are invisible to the planner's statistics until it commits, so a lookup
    // planned once for the whole import would keep the plan of a near-empty table (a scan of all the
    // user's rows per lookup once thousands are added): each one is planned for the table as it is.
    // The writes, which find a row by its id or add one, keep the plans the server caches for them:
    // planning thousands of them anew costs time and finds no better plan. The settings travel with
    // the statements they frame, at no round trip of their own.
    Result lookup(const std::string& sql, const pg::Params& params) {
        db_.defer("SET LOCAL plan_cache_mode = force_custom_plan", {});
        Result rows = db_.run(sql, params);
        db_.defer("SET LOCAL plan_cache_mode = DEFAULT", {});
        return rows;
    }

    ConnectionPool<Connection>::Lease lease_;
    Connection& db_;
    Transaction tx_; // after the lease: rolled back before the connection goes back
    std::string userId_;
    std::int64_t changeSeq_ = 0;
};

} // namespace

std::unique_ptr<ImportSession>
PostgresStore::beginImport(const std::string& userId, const DailyAllowance& allowance, UtcMillis receivedAt) {
    return importSession(std::make_unique<PostgresImportRows>(acquire(), userId), allowance, receivedAt);
}

} // namespace lumiquill::server
