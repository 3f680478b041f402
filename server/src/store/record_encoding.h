#pragma once
// How records are encoded in the database columns, shared by the stores so both keep the same form.

#include "store/records.h"

#include <string>
#include <vector>

namespace lumiquill::server {

std::string toJsonArray(const std::vector<std::string>& items);
std::vector<std::string> fromJsonArray(const std::string& text);

// Identifies a capture by what the client sends for it, so a retried request finds the first one.
std::string dedupeKey(const NewHighlight& highlight);

const char* supportKindName(SupportKind kind);

// The columns both stores read a summary row from, in the order their row readers expect.
inline constexpr const char* kSummaryColumns =
    "SELECT id, user_id, summarization_type, categories, title, text, start_at, end_at, highlights, "
    "processed, source, created_at FROM summaries ";

// The cited highlights of a summary as a JSON array of {"id","content"} objects.
std::string toJsonRefs(const std::vector<SummaryHighlightRef>& refs);
std::vector<SummaryHighlightRef> fromJsonRefs(const std::string& text);

// PostgreSQL text cannot hold U+0000, so neither store accepts it: both throw StoreError alike
// instead of one of them silently cutting the text short.
void requireStorableText(const NewHighlight& highlight);
void requireStorableText(const SummaryContent& content);

// The words of a search term, lower-cased: runs of ASCII letters and digits and of non-ASCII
// characters; everything else separates words. A term of punctuation only has no words, and the
// stores then match nothing.
std::vector<std::string> searchWords(const std::string& term);

// An FTS5 query matching rows holding every word, each quoted so that nothing in the term is read as
// query syntax.
std::string fts5AllWordsQuery(const std::vector<std::string>& words);

} // namespace lumiquill::server
