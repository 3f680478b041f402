/*
 * Answers whether a word is too common to tell anything about a topic, by a binary search in a
 * table fixed at compile time. The entries match what WordReader yields, which breaks words at
 * apostrophes, so halves such as "couldn", "ll" and "ve" are listed. A word has to be looked up
 * before it is stemmed: stem() turns "having" into "hav", which is not in the table.
 */
#include "text/word_reader.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace lumiquill::server {
namespace {

// Sorted, so a binary search finds a word.
constexpr std::array<std::string_view, 185> kStopWords{
    "about",   "above",  "after",   "again",  "against",  "all",     "almost",  "also",    "although",
    "always",  "am",     "among",   "an",     "and",      "another", "any",     "are",     "aren",
    "around",  "as",     "at",      "be",     "because",  "been",    "before",  "being",   "below",
    "between", "both",   "but",     "by",     "can",      "could",   "couldn",  "did",     "didn",
    "do",      "does",   "doesn",   "doing",  "don",      "down",    "during",  "each",    "either",
    "else",    "enough", "even",    "ever",   "every",    "few",     "for",     "from",    "further",
    "get",     "gets",   "getting", "go",     "goes",     "going",   "got",     "had",     "has",
    "have",    "having", "he",      "her",    "here",     "hers",    "herself", "him",     "himself",
    "his",     "how",    "however", "if",     "in",       "into",    "is",      "isn",     "it",
    "its",     "itself", "just",    "less",   "let",      "like",    "ll",      "lot",     "lots",
    "made",    "make",   "makes",   "many",   "may",      "me",      "might",   "more",    "most",
    "much",    "must",   "my",      "myself", "never",    "no",      "nor",     "not",     "now",
    "of",      "off",    "often",   "on",     "once",     "one",     "only",    "or",      "other",
    "others",  "our",    "ours",    "out",    "over",     "own",     "per",     "quite",   "rather",
    "re",      "really", "same",    "say",    "says",     "she",     "should",  "so",      "some",
    "still",   "such",   "than",    "that",   "the",      "their",   "them",    "then",    "there",
    "these",   "they",   "thing",   "things", "this",     "those",   "though",  "through", "thus",
    "to",      "too",    "under",   "until",  "up",       "upon",    "us",      "ve",      "very",
    "was",     "we",     "well",    "were",   "what",     "when",    "where",   "which",   "while",
    "who",     "whom",   "why",     "will",   "with",     "within",  "without", "won",     "would",
    "yet",     "you",    "your",    "yours",  "yourself",
};

// Breaks the build when a word is added out of order, since the search could then miss words
// silently. It also catches an array size set too high: the spare entries would be empty views,
// which sort before every word.
static_assert(std::is_sorted(kStopWords.begin(), kStopWords.end()));

} // namespace

// The size counts bytes, so an empty word is a stop word, while a single non-ASCII letter in UTF-8
// has at least two bytes and goes to the search.
bool isStopWord(std::string_view word) {
    // One-letter pieces ("s" of "it's", "t" of "don't") carry nothing either.
    return word.size() < 2 || std::binary_search(kStopWords.begin(), kStopWords.end(), word);
}

} // namespace lumiquill::server
