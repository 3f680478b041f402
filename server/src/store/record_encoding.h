#pragma once
// How records are encoded in the database columns, shared by the stores so both keep the same form.

#include "store/records.h"

#include <string>
#include <string_view>
#include <vector>

namespace lumiquill::server {

std::string toJsonArray(const std::vector<std::string>& items);
std::vector<std::string> fromJsonArray(const std::string& text);

// Identifies a capture by what the client sends for it, so a retried request finds the first one.
std::string dedupeKey(const NewHighlight& highlight);

// Identifies a passage of a book whoever stored it and from whichever file: the book's title and the
// passage with case and blanks set aside (the title's punctuation too), hashed. A capture's book is its
// source.
std::string passageKey(const std::string& bookTitle, const std::string& content);
// The book a passage belongs to, compared as foldedWords.
std::string bookKey(const std::string& bookTitle);
// Text with ASCII letters in lower case and blanks (spaces, line breaks, no-break spaces, byte-order
// marks) left out: passages that differ only so compare equal.
std::string foldedText(std::string_view text);
// foldedText without ASCII punctuation either: a passage highlighted again a word further, past a full
// stop, still holds the first one.
std::string foldedWords(std::string_view text);

const char* supportKindName(SupportKind kind);

// The columns both stores read a highlight row from, in the order their row readers expect.
inline constexpr const char* kHighlightColumns = "SELECT id, content, created_at, source, comment, "
                                                 "categories, tags, processed, book_title, location_start, "
                                                 "location_end, favourite FROM highlights ";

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
void requireStorableText(const StoredHighlight& highlight);

// The highlight with the fields the edit sets replaced; new categories also mark it processed.
StoredHighlight applyEdit(StoredHighlight highlight, const HighlightEdit& edit);

// The words of a search term, lower-cased: runs of ASCII letters and digits and of non-ASCII
// characters; everything else separates words. A term of punctuation only has no words, and the
// stores then match nothing.
std::vector<std::string> searchWords(const std::string& term);

// category:name on the highlight row `h`, as both stores test it: the category's code or its group equal
// to the parameter `placeholder`, which holds the name as searchCategoryName gives it.
std::string categorySearchCondition(const std::string& placeholder);
// The name in lower case with blanks and hyphens as underscores ("Time management" is TIME_MANAGEMENT).
std::string searchCategoryName(const std::string& text);

// An FTS5 query matching rows holding every word, each quoted so that nothing in the term is read as
// query syntax.
std::string fts5AllWordsQuery(const std::vector<std::string>& words);

} // namespace lumiquill::server
