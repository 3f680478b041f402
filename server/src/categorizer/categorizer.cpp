#include "categorizer/categorizer.h"

#include "categorizer/cue_index.h"
#include "categorizer/stemmer.h"
#include "categorizer/word_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace lumiquill::server {
namespace {

// Repeating a cue adds evidence, but a word said ten times is not ten topics' worth.
constexpr int kRepeatCap = 3;
// Score = cue weight / sqrt(content words): a long text needs more cues than a short one, yet a long
// text that keeps returning to a topic is not diluted away. Short texts are scored as if they had
// kMinWords words, so a single word cannot look certain.
constexpr double kMinWords = 8.0;
constexpr double kConfidenceFloor = 0.7;
// A runner-up is reported only when it has at least half the best code's weight.
constexpr int kRunnerUpDivisor = 2;
// No cue is longer; longer words are still counted but never stemmed or looked up.
constexpr std::size_t kMaxCueWordBytes = 32;

struct Evidence {
    std::vector<std::uint8_t> occurrences; // per cue key id, saturating
    std::size_t contentWords = 0;
};

void count(const CueIndex& index, const std::string& key, Evidence& evidence) {
    const auto it = index.keys.find(key);
    if (it != index.keys.end()) {
        auto& n = evidence.occurrences[it->second.id];
        n = static_cast<std::uint8_t>(std::min<int>(n + 1, kRepeatCap));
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

std::array<int, kCategoryCodes.size()> weighCategories(const CueIndex& index, const Evidence& evidence) {
    std::array<int, kCategoryCodes.size()> weights{};
    for (const auto& [key, cue] : index.keys) {
        const int n = evidence.occurrences[cue.id];
        for (const auto& hit : cue.hits) {
            weights[hit.category] += hit.weight * n;
        }
    }
    return weights;
}

} // namespace

std::vector<std::string> categorize(std::string_view text) {
    const CueIndex& index = cueIndex();
    const Evidence evidence = gatherEvidence(index, text);
    const auto weights = weighCategories(index, evidence);

    // Every text shares one length, so ranking by raw weight is ranking by score; equal weights keep
    // the codes' own order, which makes the answer stable.
    std::array<std::size_t, kCategoryCodes.size()> order{};
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return weights[a] > weights[b]; });

    const double norm = std::sqrt(std::max(kMinWords, static_cast<double>(evidence.contentWords)));
    const int best = weights[order[0]];
    std::vector<std::string> codes;
    for (std::size_t i : order) {
        const int weight = weights[i];
        if (codes.size() == kMaxCategories || weight / norm < kConfidenceFloor ||
            weight * kRunnerUpDivisor < best) {
            break;
        }
        codes.emplace_back(kCategoryCodes[i].code);
    }
    return codes;
}

} // namespace lumiquill::server
