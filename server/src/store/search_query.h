#pragma once
// The search language as one small tree: clauses that must all hold, each a term or terms joined by OR,
// some excluded. Parsing never fails: whatever text comes in reads as some tree (an unknown qualifier as
// a word, an unbalanced quote running to the end, stray operators ignored). Each store translates the
// tree into its own full-text query.

#include "util/clock.h"

#include <string>
#include <string_view>
#include <vector>

namespace lumiquill::server {

enum class SearchTermKind {
    Word,        // matched in the passage, the comment and the source, in any of its forms
    Phrase,      // its words in this order
    Tag,         // tag:x, the words of one of the tags
    Source,      // source:words, in the source only
    Category,    // category:name, a category's code or its group
    After,       // after:YYYY-MM-DD, created on that calendar day or later
    Before,      // before:YYYY-MM-DD, created on a day before that one
    HasComment,  // has:comment
    IsFavourite, // is:favourite, marked as a favourite in the Daily Review
};

struct SearchTerm {
    SearchTermKind kind = SearchTermKind::Word;
    std::string text;      // the word, phrase, tag, source words, category or date as written
    bool prefix = false;   // the query's last word: it matches as the start of a word (search as you type)
    UtcMillis instant = 0; // After and Before: the first instant of the day, set by resolveSearchDays
    bool operator==(const SearchTerm&) const = default;
};

struct SearchClause {
    std::vector<SearchTerm> anyOf; // one term, or several joined by OR
    bool excluded = false;         // the highlight must not match
    bool operator==(const SearchClause&) const = default;
};

struct SearchQuery {
    std::vector<SearchClause> clauses; // all must hold; none lists every highlight
    bool operator==(const SearchQuery&) const = default;
};

// The longest query text read; a longer one is refused before parsing.
inline constexpr std::size_t kMaxSearchQueryBytes = 512;

SearchQuery parseSearchQuery(std::string_view text);

// Sets the first instant of each After and Before day as a calendar day in the IANA zone `zone`.
void resolveSearchDays(SearchQuery& query, const std::string& zone);

// Whether the term is matched by the full-text index (words, phrases, tags and sources), rather than by
// a condition on the highlight's other columns.
bool isTextTerm(const SearchTerm& term);

} // namespace lumiquill::server
