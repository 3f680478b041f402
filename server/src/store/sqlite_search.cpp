#include "store/record_encoding.h"
#include "store/search_text.h"
#include "store/sqlite_connection.h"
#include "store/sqlite_rows.h"
#include "store/sqlite_store.h"
#include "util/token_hash.h"

#include <variant>

namespace lumiquill::server {

using sqlite::Connection;

namespace {

using SqlValue = std::variant<std::int64_t, double, std::string>;

// The SQL text of a search and its values, numbered as they are added.
struct SqlBuilder {
    std::string sql;
    std::vector<SqlValue> values;

    std::string add(SqlValue value) {
        values.push_back(std::move(value));
        // Appended, not "?" + text: GCC 12 misreads the inserting operator+ as an overflow.
        std::string placeholder = "?";
        placeholder += std::to_string(values.size());
        return placeholder;
    }
};

// The user's word in the index's `owner` column, as the insert trigger writes it (the index ignores case).
std::string ownerWord(const std::string& userId) {
    std::string word = "u";
    word += lowerHex(userId);
    word += 'z';
    return word;
}

// A term as one FTS5 string of its folded words: nothing the user typed can act as FTS5 syntax, since
// the words hold no quote. Chinese and Japanese words become their pairs, as the index holds them.
std::string fts5String(const SearchTerm& term) {
    std::string words;
    for (const SearchWord& word : searchWordsOf(term.text)) {
        words += words.empty() ? "" : " ";
        words += word.cjk ? cjkPairsText(word.folded) : word.folded;
    }
    return '"' + words + '"';
}

std::string fts5Columns(const SearchTerm& term) {
    switch (term.kind) {
    case SearchTermKind::Tag:
        return "tags : ";
    case SearchTermKind::Source:
        return "source : ";
    default:
        return "{content comment source} : ";
    }
}

// A word typed in full matches its other forms, which FTS5 does not stem when it is a prefix, so the
// last word is asked for both ways.
std::string fts5Term(const SearchTerm& term) {
    const std::string whole = fts5Columns(term) + fts5String(term);
    if (!term.prefix) {
        return whole;
    }
    return "(" + whole + " OR " + fts5Columns(term) + fts5String(term) + " *)";
}

std::string fts5Clause(const SearchClause& clause) {
    std::string out;
    for (const SearchTerm& term : clause.anyOf) {
        out += out.empty() ? "(" : " OR ";
        out += fts5Term(term);
    }
    return out + ")";
}

// The FTS5 expression of the query's text clauses within the user's rows; empty when it has none.
std::string fts5Match(const std::string& userId, const SearchQuery& query) {
    std::string positive = "owner : \"" + ownerWord(userId) + "\"";
    std::vector<std::string> excluded;
    for (const SearchClause& clause : query.clauses) {
        if (!isTextTerm(clause.anyOf.front())) {
            continue;
        }
        if (clause.excluded) {
            excluded.push_back(fts5Clause(clause));
        } else {
            positive += " AND " + fts5Clause(clause);
        }
    }
    std::string match = "(" + positive + ")";
    for (const std::string& clause : excluded) {
        match = "(" + match + " NOT " + clause + ")";
    }
    return match;
}

bool hasTextClause(const SearchQuery& query) {
    for (const SearchClause& clause : query.clauses) {
        if (isTextTerm(clause.anyOf.front())) {
            return true;
        }
    }
    return false;
}

// The condition of a term the full-text index does not hold.
std::string columnCondition(SqlBuilder& sql, const SearchTerm& term) {
    switch (term.kind) {
    case SearchTermKind::Category:
        return categorySearchCondition(sql.add(searchCategoryName(term.text)));
    case SearchTermKind::After:
        return "h.created_at >= " + sql.add(std::int64_t{term.instant});
    case SearchTermKind::Before:
        return "h.created_at < " + sql.add(std::int64_t{term.instant});
    case SearchTermKind::HasComment:
        return "(h.comment IS NOT NULL AND h.comment <> '')";
    case SearchTermKind::IsFavourite:
        return "h.favourite <> 0";
    default:
        return "1";
    }
}

void bindAll(sqlite::Statement& statement, const std::vector<SqlValue>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int index = static_cast<int>(i + 1);
        std::visit([&](const auto& value) { statement.bind(index, value); }, values[i]);
    }
}

constexpr const char* kSearchColumns = "h.id, h.content, h.created_at, h.source, h.comment, h.categories, "
                                       "h.tags, h.processed, h.book_title, h.location_start, h.location_end, "
                                       "h.favourite";

// Weights of bm25 per index column (owner, content, comment, source, tags): the passage counts most,
// then the comment, then the source.
constexpr const char* kScore = "-bm25(highlights_search, 0.0, 10.0, 4.0, 1.0, 1.0)";

} // namespace

std::string SqliteStore::searchMatch(const std::string& userId, const SearchQuery& query) {
    return fts5Match(userId, query);
}

namespace {

// The conditions on columns other than the index's, ANDed; empty when the query has none.
std::string columnConditions(SqlBuilder& sql, const SearchQuery& query) {
    std::string out;
    for (const SearchClause& clause : query.clauses) {
        if (isTextTerm(clause.anyOf.front())) {
            continue;
        }
        const std::string condition = columnCondition(sql, clause.anyOf.front());
        out += clause.excluded ? " AND NOT " + condition : " AND " + condition;
    }
    return out;
}

// A query without words: the user's highlights newest first, read in the order of the (user, created)
// index, so a page stops after its rows instead of sorting the range.
std::string listedByDate(SqlBuilder& sql, const std::string& userId, const SearchQuery& query,
                         const std::optional<SearchPosition>& after) {
    std::string text = std::string("SELECT ") + kSearchColumns + ", 0.0 AS score FROM highlights h " +
                       "WHERE h.user_id = " + sql.add(userId) + columnConditions(sql, query);
    if (after) {
        const std::string created = sql.add(std::int64_t{after->createdAt});
        text += " AND (h.created_at < " + created + " OR (h.created_at = " + created + " AND h.id < " +
                sql.add(after->id) + "))";
    }
    return text + " ORDER BY h.created_at DESC, h.id DESC";
}

// A query with words. The index ranks its matches by itself (`ranked`, only row numbers and scores);
// only the rows that can make the page are joined with the highlights and ordered in full: those
// scoring at least the page's last score among the matches (`cut`; after a cursor, among those below
// its score, since the rest of the cursor's own run of equal scores may still come first). A common word
// matches thousands of rows, and joining them all to read their dates cost three times the ranking.
// Conditions on other columns filter before the cut, so with them every match is joined.
std::string rankedByIndex(SqlBuilder& sql, const std::string& userId, const SearchQuery& query,
                          const std::optional<SearchPosition>& after, int limit) {
    const std::string match = sql.add(fts5Match(userId, query));
    const std::string user = sql.add(userId);
    const std::string conditions = columnConditions(sql, query);
    const std::optional<std::string> score = after ? std::optional(sql.add(after->score)) : std::nullopt;
    std::string text = std::string("WITH ranked AS MATERIALIZED (SELECT rowid AS row, ") + kScore +
                       " AS score FROM highlights_search WHERE highlights_search MATCH " + match + ")";
    std::string kept = "1";
    if (conditions.empty()) {
        text += ", cut AS (SELECT score FROM ranked" + (score ? " WHERE score < " + *score : std::string()) +
                " ORDER BY score DESC LIMIT 1 OFFSET " + sql.add(std::int64_t{limit - 1}) + ")";
        kept = "ranked.score >= COALESCE((SELECT score FROM cut), -1e308)";
    }
    text += std::string(" SELECT ") + kSearchColumns +
            ", ranked.score AS score FROM ranked JOIN highlights h ON h.search_row = ranked.row WHERE " +
            kept + " AND h.user_id = " + user + conditions;
    if (after) {
        const std::string created = sql.add(std::int64_t{after->createdAt});
        text += " AND (ranked.score < " + *score + " OR (ranked.score = " + *score + " AND (h.created_at < " +
                created + " OR (h.created_at = " + created + " AND h.id < " + sql.add(after->id) + "))))";
    }
    return text + " ORDER BY ranked.score DESC, h.created_at DESC, h.id DESC";
}

} // namespace

std::vector<SearchHit> SqliteStore::searchHighlights(const std::string& userId, const SearchQuery& query,
                                                     const std::optional<SearchPosition>& after, int limit) {
    SqlBuilder sql;
    sql.sql = hasTextClause(query) ? rankedByIndex(sql, userId, query, after, limit)
                                   : listedByDate(sql, userId, query, after);
    sql.sql += " LIMIT " + sql.add(std::int64_t{limit});

    Connection& db = reader();
    auto statement = db.prepareOnce(sql.sql);
    bindAll(statement, sql.values);
    std::vector<SearchHit> hits;
    while (statement.step()) {
        hits.push_back({sqlite::readHighlight(statement), statement.real(12)});
    }
    return hits;
}

} // namespace lumiquill::server
