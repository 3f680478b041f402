/*
 * Turns a parsed search into one SQL statement and returns a page of scored hits. Each term
 * becomes a condition: words other than Chinese and Japanese are matched in the search vector,
 * Chinese and Japanese ones with LIKE on the columns. The positive text terms are also joined into
 * a ranking query that gives the score. User input reaches the statement through SqlBuilder as
 * numbered values, so a value has to be added before its placeholder can be written into the text.
 */
#include "store/pg_connection.h"
#include "store/pg_rows.h"
#include "store/postgres_store.h"
#include "store/record_encoding.h"
#include "store/search_text.h"

#include <charconv>
#include <cstdlib>

namespace lumiquill::server {

using pg::param;
using pg::Result;

namespace {

// The SQL text of a search and its values, numbered as they are added.
struct SqlBuilder {
    std::string sql;
    pg::Params values;

    // The returned placeholder may be used several times in the text: the first value is $1
    // wherever it appears, so conditions need not follow the order of the values.
    std::string add(pg::Param value) {
        values.push_back(std::move(value));
        // Appended, not "$" + text: GCC 12 misreads the inserting operator+ as an overflow.
        std::string placeholder = "$";
        placeholder += std::to_string(values.size());
        return placeholder;
    }
};

// to_chars writes the shortest text that reads back as the same double, so the cursor's test for
// an equal score is exact. It adds no terminating zero, hence the explicit end.
std::string floatText(double value) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

// Which parts of the search vector a term is matched in (the weights the migration gives them).
const char* weightsOf(const SearchTerm& term) {
    switch (term.kind) {
    case SearchTermKind::Tag:
        return "D";
    case SearchTermKind::Source:
        return "C";
    default:
        return "ABC";
    }
}

// The term's words (other than Chinese and Japanese) as a to_tsquery phrase. Each word holds only
// letters and digits, so quoting it keeps it one lexeme whatever the user typed.
std::string tsqueryText(const SearchTerm& term, const std::vector<SearchWord>& words) {
    std::string out;
    // Ends after the last word that is not Chinese or Japanese, so the prefix star lands on that
    // word: foo, bar with prefix gives 'foo':ABC <-> 'bar':*ABC. A term of only Chinese or
    // Japanese words gives an empty string, which callers skip.
    std::size_t last = words.size();
    while (last > 0 && words[last - 1].cjk) {
        --last;
    }
    for (std::size_t i = 0; i < last; ++i) {
        if (words[i].cjk) {
            continue;
        }
        out += out.empty() ? "'" : " <-> '";
        out += words[i].folded + "':" + (term.prefix && i + 1 == last ? "*" : "") + weightsOf(term);
    }
    return out;
}

// Escapes LIKE's wildcards so they match literally: 50% becomes %50\%%.
std::string likePattern(std::string_view text) {
    std::string out = "%";
    for (const char c : text) {
        if (c == '%' || c == '_' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "%";
}

std::string cjkCondition(SqlBuilder& sql, const SearchTerm& term, const SearchWord& word) {
    const std::string pattern = sql.add(likePattern(word.folded));
    switch (term.kind) {
    case SearchTermKind::Tag:
        return "h.tags LIKE " + pattern;
    case SearchTermKind::Source:
        return "h.source LIKE " + pattern;
    default:
        return "(h.content LIKE " + pattern + " OR h.comment LIKE " + pattern + " OR h.source LIKE " +
               pattern + ")";
    }
}

std::string textCondition(SqlBuilder& sql, const SearchTerm& term) {
    const std::vector<SearchWord> words = searchWordsOf(term.text);
    std::string out;
    const std::string tsquery = tsqueryText(term, words);
    if (!tsquery.empty()) {
        out = "h.search_vector @@ to_tsquery('lumiquill_search', " + sql.add(tsquery) + ")";
    }
    for (const SearchWord& word : words) {
        if (word.cjk) {
            out += (out.empty() ? "" : " AND ") + cjkCondition(sql, term, word);
        }
    }
    return "(" + out + ")";
}

std::string termCondition(SqlBuilder& sql, const SearchTerm& term) {
    switch (term.kind) {
    case SearchTermKind::Category:
        return categorySearchCondition(sql.add(searchCategoryName(term.text)));
    case SearchTermKind::After:
        return "h.created_at >= " + sql.add(param(term.instant)) + "::bigint";
    case SearchTermKind::Before:
        return "h.created_at < " + sql.add(param(term.instant)) + "::bigint";
    // The null test keeps this false, not null, for a missing comment, so an excluded clause's NOT
    // turns it true and keeps the row.
    case SearchTermKind::HasComment:
        return "(h.comment IS NOT NULL AND h.comment <> '')";
    case SearchTermKind::IsFavourite:
        return "h.favourite";
    default:
        return textCondition(sql, term);
    }
}

// The positive text terms as one tsquery of alternatives, to score a match by where its words stand.
std::string rankQuery(const SearchQuery& query) {
    std::string out;
    for (const SearchClause& clause : query.clauses) {
        if (clause.excluded) {
            continue;
        }
        for (const SearchTerm& term : clause.anyOf) {
            const std::string text = isTextTerm(term) ? tsqueryText(term, searchWordsOf(term.text)) : "";
            if (!text.empty()) {
                out += (out.empty() ? "(" : " | (") + text + ")";
            }
        }
    }
    return out;
}

} // namespace

std::vector<SearchHit> PostgresStore::searchHighlights(const std::string& userId, const SearchQuery& query,
                                                       const std::optional<SearchPosition>& after,
                                                       int limit) {
    SqlBuilder sql;
    const std::string user = sql.add(userId);
    // Empty when no positive term has a word for the vector; each score is then 0 and the newest
    // highlights come first.
    const std::string ranking = rankQuery(query);
    // Weights of {D, C, B, A}: tags, source, comment, passage.
    const std::string score =
        ranking.empty()
            ? std::string("0::float8")
            : "ts_rank('{0.05, 0.2, 0.4, 1.0}', h.search_vector, to_tsquery('lumiquill_search', " +
                  sql.add(ranking) + "))::float8";
    sql.sql =
        "SELECT * FROM (SELECT h.id, h.content, h.created_at, h.source, h.comment, h.categories, h.tags, "
        "h.processed, h.book_title, h.location_start, h.location_end, h.favourite, " +
        score + " AS score FROM highlights h WHERE h.user_id = " + user;
    for (const SearchClause& clause : query.clauses) {
        std::string anyOf;
        for (const SearchTerm& term : clause.anyOf) {
            anyOf += (anyOf.empty() ? "" : " OR ") + termCondition(sql, term);
        }
        sql.sql += (clause.excluded ? " AND NOT (" : " AND (") + anyOf + ")";
    }
    // The subquery lets the outer WHERE use score, which a WHERE beside its own SELECT could not
    // name.
    sql.sql += ") found";
    // Mirrors the ORDER BY below, and the two must change together. After a hit with score 0.5,
    // time 900 and id m, a row with 0.5, 900 and id k follows, while id p belongs to an earlier
    // page.
    if (after) {
        const std::string lastScore = sql.add(floatText(after->score)) + "::float8";
        const std::string created = sql.add(param(after->createdAt)) + "::bigint";
        const std::string id = sql.add(after->id);
        sql.sql += " WHERE score < " + lastScore + " OR (score = " + lastScore + " AND (created_at < " +
                   created + " OR (created_at = " + created + " AND id COLLATE \"C\" < " + id + ")))";
    }
    sql.sql += " ORDER BY score DESC, created_at DESC, id COLLATE \"C\" DESC LIMIT " +
               sql.add(param(std::int64_t{limit})) + "::integer";

    auto lease = acquire();
    const Result rows = (*lease).runOnce(sql.sql, sql.values);
    std::vector<SearchHit> hits;
    for (int row = 0; row < rows.rows(); ++row) {
        // readHighlight takes columns 0 to 11 by position, so score must stay thirteenth in the
        // select list.
        hits.push_back({pg::readHighlight(rows, row), std::strtod(rows.text(row, 12).c_str(), nullptr)});
    }
    return hits;
}

} // namespace lumiquill::server
