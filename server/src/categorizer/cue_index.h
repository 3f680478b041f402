#pragma once
// The lexicon keyed the way the classifier reads text: each cue becomes the stems of its words joined by
// one space, so a stemmed word or a pair of neighbouring stemmed words is looked up directly.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lumiquill::server {

struct CueHit {
    std::size_t category;
    int weight;
};

struct CueKey {
    std::size_t id;           // 0 .. keyCount-1, for counting occurrences per key
    std::vector<CueHit> hits; // one per category the key points to, the highest weight kept
};

struct CueIndex {
    std::unordered_map<std::string, CueKey> keys;
};

// Stems of the words of `text` that are not stop words, joined by one space.
std::string cueKeyOf(std::string_view text);

// Built once from the lexicon.
const CueIndex& cueIndex();

} // namespace lumiquill::server
