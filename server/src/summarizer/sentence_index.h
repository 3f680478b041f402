#pragma once
// The sentences a summary can pick from, each with the words the ranking and the cue tables need.
// Work is bounded: a highlight gives at most kMaxSentencesPerHighlight sentences and the whole input at
// most kMaxSentences, taken in highlight order.

#include "summarizer/summary_types.h"

#include <cstddef>
#include <string>
#include <vector>

namespace lumiquill::server {

inline constexpr std::size_t kMaxSentences = 2000;
inline constexpr std::size_t kMaxSentencesPerHighlight = 20;

struct IndexedSentence {
    std::size_t highlight; // position in the list handed to indexSentences
    std::size_t ordinal;   // position within its highlight
    std::string text;
    std::vector<std::string> stems; // every word, stemmed, in order (cue phrases match these)
    std::vector<int> terms;         // distinct non-stop-word stems as ids, sorted (similarity uses these)
};

std::vector<IndexedSentence> indexSentences(const std::vector<const SummaryHighlight*>& highlights);

} // namespace lumiquill::server
