/*
 * Checks the stemmer by comparing stems with each other, not with fixed spellings, wherever words
 * are meant to meet or stay apart. The lexicon relies on both directions: forms that fail to meet
 * would miss a cue, and distinct words that meet would trigger a wrong one. Only the last test
 * pins exact output, for bytes and short words that must survive.
 */
#include "text/stemmer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace lumiquill::server {
namespace {

// Forms of one word that the lexicon lists once and must therefore meet.
const std::vector<std::vector<std::string>> kSameStem = {
    {"habit", "habits"},
    {"invest", "investing", "investment", "investments", "invested"},
    {"plan", "plans", "planning", "planned", "planner"},
    {"study", "studies", "studying", "studied"},
    {"meditate", "meditation", "meditating"},
    {"memorize", "memorization", "memorizing"},
    {"tax", "taxes", "taxation"},
    {"emotion", "emotions", "emotional", "emotionally"},
    {"code", "codes", "coding"},
    {"program", "programming", "programmer"},
    {"exercise", "exercises", "exercising"},
    {"sustainable", "sustainability"},
    {"communicate", "communication", "communicating"},
    {"manage", "management", "manager", "managing"},
    {"recycle", "recycling", "recycled"},
    {"stress", "stressed"},
    {"procrastinate", "procrastination", "procrastinating"},
};

TEST(Stemmer, FormsOfOneWordMeet) {
    for (const auto& forms : kSameStem) {
        for (const auto& form : forms) {
            // Comparing with the first form is enough, since equality carries over to the
            // remaining pairs. The stem itself may change freely as long as the whole group
            // changes with it.
            EXPECT_EQ(stem(form), stem(forms.front())) << form << " vs " << forms.front();
        }
    }
}

// Distinct words the minimum stem lengths keep apart.
TEST(Stemmer, ShortWordsAreNotCutIntoOthers) {
    // Several pairs differ only by an ending that looks removable: cutting "ness" from "wellness"
    // or "er" from "leader" would leave the other word.
    const std::pair<std::string, std::string> kApart[] = {
        {"mental", "mentor"}, {"processor", "processed"}, {"wellness", "well"},
        {"business", "busy"}, {"leader", "lead"},         {"status", "stat"},
    };
    for (const auto& [a, b] : kApart) {
        EXPECT_NE(stem(a), stem(b)) << a << " / " << b;
    }
}

TEST(Stemmer, KeepsNonAsciiBytesAndShortWords) {
    // The two bytes of the accented letter stay whole while the plural s after them is removed.
    EXPECT_EQ(stem("caf\xc3\xa9s"), "caf\xc3\xa9");
    EXPECT_EQ(stem("\xff\xfe"), "\xff\xfe");
    EXPECT_EQ(stem("ai"), "ai");
    EXPECT_EQ(stem(""), "");
}

} // namespace
} // namespace lumiquill::server
