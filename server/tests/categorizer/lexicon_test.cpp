// Keeps the lexicon table honest: every cue must be findable in text and every code reachable.

#include "categorizer/cue_index.h"
#include "categorizer/lexicon.h"
#include "categorizer/lexicon_classifier.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <string>

namespace lumiquill::server {
namespace {

TEST(Lexicon, EveryCueIsOneOrTwoWordsWithoutStopWords) {
    for (const auto& cue : lexiconCues()) {
        const std::string key = cueKeyOf(cue.text);
        // An empty key has no spaces but also no word, so it is counted as 0 and not as 1 + 0.
        const auto words = key.empty() ? 0 : 1 + std::count(key.begin(), key.end(), ' ');
        const auto written = 1 + std::count(cue.text.begin(), cue.text.end(), ' ');
        // Requiring words == written catches a word that was dropped on the way to the key: three
        // written words that leave two would otherwise pass the range check.
        EXPECT_TRUE(words >= 1 && words <= 2 && words == written)
            << '"' << cue.text << "\" of " << kCategoryCodes[cue.category].code << " reads as \"" << key
            << '"';
    }
}

TEST(Lexicon, EveryCodeHasEnoughCuesAndItsOwnCuesPointToIt) {
    // Both arrays are indexed by cue.category, which is a position in kCategoryCodes.
    std::array<std::string, kCategoryCodes.size()> ownCues;
    std::array<int, kCategoryCodes.size()> cueCount{};
    for (const auto& cue : lexiconCues()) {
        // The separator keeps the last word of one cue from fusing with the first word of the
        // next.
        ownCues[cue.category] += std::string(cue.text) + ". ";
        ++cueCount[cue.category];
    }
    for (std::size_t i = 0; i < kCategoryCodes.size(); ++i) {
        EXPECT_GE(cueCount[i], 8) << kCategoryCodes[i].code;
        const auto codes = categorize(ownCues[i]);
        // Stops the test before front() could be called on an empty list.
        ASSERT_FALSE(codes.empty()) << kCategoryCodes[i].code;
        EXPECT_EQ(codes.front(), kCategoryCodes[i].code);
    }
}

} // namespace
} // namespace lumiquill::server
