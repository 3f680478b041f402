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
                                       "h.tags, h.processed, h.book_title, h.location_start, h.location_end";

// Weights of bm25 per index column (owner, content, comment, source, tags): the passage counts most,
// then the comment, then the source.
constexpr const char* kScore = "-bm25(highlights_search, 0.0, 10.0, 4.0, 1.0, 1.0)";

} // namespace

std::string SqliteStore::searchMatch(const std::string& userId, const SearchQuery& query) {
    return fts5Match(userId, query);
}

std::vector<SearchHit> SqliteStore::searchHighlights(const std::string& userId, const SearchQuery& query,
                                                     const std::optional<SearchPosition>& after, int limit) {
    SqlBuilder sql;
    const bool fullText = hasTextClause(query);
    const std::string user = sql.add(userId);
    if (fullText) {
        const std::string match = sql.add(fts5Match(userId, query));
        sql.sql =
            std::string("SELECT * FROM (SELECT ") + kSearchColumns + ", " + kScore +
            " AS score FROM highlights_search JOIN highlights h ON h.search_row = highlights_search.rowid "
            "WHERE highlights_search MATCH " +
            match + " AND h.user_id = " + user;
    } else {
        sql.sql = std::string("SELECT * FROM (SELECT ") + kSearchColumns +
                  ", 0.0 AS score FROM highlights h WHERE h.user_id = " + user;
    }
    for (const SearchClause& clause : query.clauses) {
        if (isTextTerm(clause.anyOf.front())) {
            continue;
        }
        const std::string condition = columnCondition(sql, clause.anyOf.front());
        sql.sql += clause.excluded ? " AND NOT " + condition : " AND " + condition;
    }
    sql.sql += ")";
    if (after) {
        const std::string score = sql.add(after->score);
        const std::string created = sql.add(std::int64_t{after->createdAt});
        const std::string id = sql.add(after->id);
        sql.sql += " WHERE score < " + score + " OR (score = " + score + " AND (created_at < " + created +
                   " OR (created_at = " + created + " AND id < " + id + ")))";
    }
    sql.sql += " ORDER BY score DESC, created_at DESC, id DESC LIMIT " + sql.add(std::int64_t{limit});

    Connection& db = reader();
    auto statement = db.prepareOnce(sql.sql);
    bindAll(statement, sql.values);
    std::vector<SearchHit> hits;
    while (statement.step()) {
        hits.push_back({sqlite::readHighlight(statement), statement.real(11)});
    }
    return hits;
}

} // namespace lumiquill::server
