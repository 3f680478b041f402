#include "categorizer/lexicon_classifier.h"

#include "categorizer/cue_index.h"
#include "text/stemmer.h"
#include "text/word_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace lumiquill::server {
namespace {

// Score = sum over cues of weight * sqrt(occurrences), divided by sqrt(content words). Repeating a cue
// adds evidence with diminishing returns; a long text needs more cues than a short one; and a text
// repeated k times scores as the text itself, so neither length nor repetition alone decides. Short
// texts are scored as if they had kMinWords words, so a single word cannot look certain.
constexpr double kMinWords = 8.0;
constexpr double kConfidenceFloor = 0.7;
// Weights are summed in thousandths as integers, so equal evidence ties exactly and the code order
// breaks the tie.
constexpr double kFixedPoint = 1000.0;
// A runner-up is reported only when it has at least half the best code's weight.
constexpr int kRunnerUpDivisor = 2;
// No cue is longer; longer words are still counted but never stemmed or looked up.
constexpr std::size_t kMaxCueWordBytes = 32;

struct Evidence {
    std::vector<std::uint32_t> occurrences; // per cue key id
    std::size_t contentWords = 0;
};

void count(const CueIndex& index, const std::string& key, Evidence& evidence) {
    const auto it = index.keys.find(key);
    if (it != index.keys.end()) {
        ++evidence.occurrences[it->second.id];
    }
}

Evidence gatherEvidence(const CueIndex& index, std::string_view text) {
    Evidence evidence;
    evidence.occurrences.assign(index.keys.size(), 0);
    WordReader reader(text);
    std::string word;
    std::string previous;
    std::string pair;
    while (reader.next(word)) {
        if (isStopWord(word)) {
            continue;
        }
        ++evidence.contentWords;
        if (word.size() > kMaxCueWordBytes) {
            previous.clear();
            continue;
        }
        std::string current = stem(word);
        count(index, current, evidence);
        if (!previous.empty()) {
            pair.assign(previous).append(1, ' ').append(current);
            count(index, pair, evidence);
        }
        previous = std::move(current);
    }
    return evidence;
}

using Weights = std::array<std::int64_t, kCategoryCodes.size()>;

Weights weighCategories(const CueIndex& index, const Evidence& evidence) {
    Weights weights{};
    for (const auto& [key, cue] : index.keys) {
        const auto n = evidence.occurrences[cue.id];
        if (n == 0) {
            continue;
        }
        const auto repeated = std::llround(kFixedPoint * std::sqrt(static_cast<double>(n)));
        for (const auto& hit : cue.hits) {
            weights[hit.category] += hit.weight * repeated;
        }
    }
    return weights;
}

} // namespace

std::vector<std::string> categorize(std::string_view text) {
    const CueIndex& index = cueIndex();
    const Evidence evidence = gatherEvidence(index, text);
    const auto weights = weighCategories(index, evidence);

    // All codes of one text share its length, so ranking by weight is ranking by score; equal weights
    // keep the codes' own order, which makes the answer stable.
    std::array<std::size_t, kCategoryCodes.size()> order{};
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return weights[a] > weights[b]; });

    const double norm = std::sqrt(std::max(kMinWords, static_cast<double>(evidence.contentWords)));
    const std::int64_t best = weights[order[0]];
    std::vector<std::string> codes;
    for (std::size_t i : order) {
        const std::int64_t weight = weights[i];
        if (codes.size() == kMaxCategories ||
            static_cast<double>(weight) / kFixedPoint / norm < kConfidenceFloor ||
            weight * kRunnerUpDivisor < best) {
            break;
        }
        codes.emplace_back(kCategoryCodes[i].code);
    }
    return codes;
}

} // namespace lumiquill::server
