#pragma once
// The keyword lexicon of the classifier: for each category code, the words and two-word phrases that
// point to it, each with a weight (3 strong, 2 typical, 1 weak hint).

#include <cstddef>
#include <string_view>
#include <vector>

namespace lumiquill::server {

struct Cue {
    std::string_view text; // one lower-case word, or two separated by one space, as written in the table
    std::size_t category;  // index into kCategoryCodes
    int weight;
};

// Every cue of the table, in table order; built on first use.
const std::vector<Cue>& lexiconCues();

} // namespace lumiquill::server
