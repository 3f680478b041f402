/*
 * Turns the lexicon's cues into a map from stemmed key to the categories it points to. Cues whose
 * words reduce to the same stems merge into one key, with one hit per category. The index is built
 * on the first call to cueIndex and shared afterwards.
 */
#include "categorizer/cue_index.h"

#include "categorizer/lexicon.h"
#include "text/stemmer.h"
#include "text/word_reader.h"

#include <algorithm>

namespace lumiquill::server {
namespace {

void addHit(CueKey& key, const Cue& cue) {
    auto same = std::find_if(key.hits.begin(), key.hits.end(),
                             [&](const CueHit& hit) { return hit.category == cue.category; });
    if (same == key.hits.end()) {
        key.hits.push_back({cue.category, cue.weight});
    } else {
        // "emotion" and "emotional" share a stem; one occurrence must not count twice.
        same->weight = std::max(same->weight, cue.weight);
    }
}

CueIndex buildIndex() {
    CueIndex index;
    for (const auto& cue : lexiconCues()) {
        auto [it, inserted] = index.keys.try_emplace(cueKeyOf(cue.text));
        if (inserted) {
            // The size already counts the new key, so ids run 0, 1, 2 without gaps and can index
            // the classifier's occurrence array.
            it->second.id = index.keys.size() - 1;
        }
        addHit(it->second, cue);
    }
    return index;
}

} // namespace

std::string cueKeyOf(std::string_view text) {
    std::string key;
    std::string word;
    WordReader reader(text);
    while (reader.next(word)) {
        if (isStopWord(word)) {
            continue;
        }
        if (!key.empty()) {
            key += ' ';
        }
        key += stem(word);
    }
    return key;
}

const CueIndex& cueIndex() {
    static const CueIndex index = buildIndex();
    return index;
}

} // namespace lumiquill::server
