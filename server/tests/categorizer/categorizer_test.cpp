/*
 * Checks what categorize() promises by looking only at the list it returns: repeatable answers, a
 * bounded number of distinct codes that familyOf() knows, and an empty list when a text shows no
 * clear topic. Each test passes its own text straight to the classifier, so the tests share no
 * state and can run in any order. Where a whole list is expected, the order of the codes counts as
 * well as their presence.
 */
#include "categorizer/lexicon_classifier.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace lumiquill::server {
namespace {

using Codes = std::vector<std::string>;

// Touches more topics than the limit allows codes, so the size check in the second test has
// something to cut off.
constexpr std::string_view kMixed =
    "Our startup's roadmap: hire a marketing lead, refactor the Python API, budget for a laptop, "
    "run a workout each morning, study for the exam with flashcards, and book the hotel in Tokyo.";

TEST(Categorize, SameTextSameAnswer) {
    const auto first = categorize(kMixed);
    EXPECT_FALSE(first.empty());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(categorize(kMixed), first);
    }
}

TEST(Categorize, AtMostThreeDistinctKnownCodes) {
    const auto codes = categorize(kMixed);
    EXPECT_LE(codes.size(), kMaxCategories);
    EXPECT_EQ(std::set<std::string>(codes.begin(), codes.end()).size(), codes.size());
    for (const auto& code : codes) {
        EXPECT_TRUE(familyOf(code).has_value()) << code;
    }
}

TEST(Categorize, TextsWithoutTopicGiveNoCode) {
    const std::string_view kTexts[] = {
        "",
        "   \n\t ",
        "The and of it is, but then they would have been there, wouldn't they?",
        "1234 5678 -- !!! ??? ... 42",
        "zzz qqq blorf wibble",
    };
    for (auto text : kTexts) {
        EXPECT_EQ(categorize(text), Codes{}) << '"' << text << '"';
    }
}

TEST(Categorize, EqualWeightsFollowTheCodeOrderNotTheWordOrder) {
    // Both orders must give one list: on a tie the code that stands earlier in kCategoryCodes
    // comes first, whichever word was read first.
    EXPECT_EQ(categorize("python hotel"), (Codes{"DEVELOPMENT_CODING", "TRAVEL_PLANNING"}));
    EXPECT_EQ(categorize("hotel python"), (Codes{"DEVELOPMENT_CODING", "TRAVEL_PLANNING"}));
}

TEST(Categorize, CaseAndInflectionDoNotMatter) {
    EXPECT_EQ(categorize("Investing"), Codes{"INVESTING"});
    EXPECT_EQ(categorize("INVESTMENTS"), Codes{"INVESTING"});
    EXPECT_EQ(categorize("habits"), Codes{"HABITS_ROUTINES"});
}

TEST(Categorize, OneCueDrownedInALongTextIsNotConfident) {
    std::string text = "python";
    // Adds 300 words that carry no topic, leaving the cue as 1 word in 301. The check of "python"
    // alone shows that the cue counts by itself, so only the length can explain the empty answer.
    for (int i = 0; i < 100; ++i) {
        text += " blue chair window";
    }
    EXPECT_EQ(categorize("python"), Codes{"DEVELOPMENT_CODING"});
    EXPECT_EQ(categorize(text), Codes{});
}

TEST(Categorize, NonAsciiBytesBelongToTheWord) {
    // Split at the accent, these would read as the cues "ai" and "tax".
    EXPECT_EQ(categorize("ai\xc3\xa9 tax\xc3\xa9s"), Codes{});
    // The control for the line above: the plain word is a cue, so the accent bytes are what
    // stopped the match.
    EXPECT_EQ(categorize("ai"), Codes{"DATA_AI"});
}

TEST(Categorize, AnyBytesAreSafe) {
    std::string bytes;
    for (int i = 0; i < 4096; ++i) {
        // 37 is odd, so 256 steps in a row visit each byte value once (0, 37, 74, ... with 7 * 37
        // = 259 giving 3). 4096 steps do that 16 times, zero bytes included.
        bytes += static_cast<char>(i * 37 % 256);
    }
    EXPECT_LE(categorize(bytes).size(), kMaxCategories);
    // One unbroken word of 1,048,576 bytes, to exercise a word far longer than any cue.
    EXPECT_EQ(categorize(std::string(1 << 20, '\xff')), Codes{});
    EXPECT_EQ(categorize(std::string(1 << 20, 'a')), Codes{});
}

TEST(Categorize, AHugeTextOnOneTopicKeepsItsTopic) {
    const std::string passage =
        "Budget every paycheck, pay off the credit card debt and grow the emergency fund. ";
    std::string huge;
    while (huge.size() < (1u << 20)) {
        huge += passage;
    }
    const auto codes = categorize(huge);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), "PERSONAL_FINANCE");
}

} // namespace
} // namespace lumiquill::server
