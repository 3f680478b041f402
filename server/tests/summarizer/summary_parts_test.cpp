// The pieces under the extractive generator: sentence splitting, ranking, the fixed wording.

#include "summarizer/sentence_splitter.h"
#include "summarizer/summary_shapes.h"
#include "summarizer/summary_wording.h"
#include "summarizer/text_rank.h"
#include "text/stemmer.h"

#include <gtest/gtest.h>

namespace lumiquill::server {
namespace {

// One text and the exact sentences expected from it, so order, count and spacing must all match.
struct SplitCase {
    const char* text;
    std::vector<std::string> sentences;
};

// The cases fix the less obvious rules: the points in "e.g." and "3.5" end nothing, a line break
// ends a sentence even without a mark, list markers are dropped, runs of blanks become one space,
// and bare punctuation gives no sentence.
TEST(SplitSentences, CutsWhereASentenceEnds) {
    const SplitCase cases[]{
        {"One. Two! Three?", {"One.", "Two!", "Three?"}},
        {"Use tools, e.g. a timer. Then rest.", {"Use tools, e.g. a timer.", "Then rest."}},
        {"Growth was 3.5 percent. Fine", {"Growth was 3.5 percent.", "Fine"}},
        {"- buy milk\n* call Bob\r\n2. pay rent\n\n", {"buy milk", "call Bob", "pay rent"}},
        {"  spread \t out\n words  ", {"spread out", "words"}},
        {"... -- !!", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(splitSentences(c.text), c.sentences) << c.text;
    }
}

TEST(TextRank, SentenceSharingMostWordsRanksFirstAndLoneSentenceKeepsBaseScore) {
    // 0 shares with 1 and 2; 1 and 2 share only with 0; 3 shares nothing.
    const std::vector<std::vector<int>> terms{{1, 2, 3}, {1, 4}, {2, 5}, {9}};
    const auto scores = textRankScores(terms);
    // An assertion that ends the test on failure, because the lines below index the scores.
    ASSERT_EQ(scores.size(), 4u);
    EXPECT_GT(scores[0], scores[1]);
    EXPECT_GT(scores[0], scores[2]);
    // Nothing links to sentence 3, so it keeps only the constant part of the score.
    EXPECT_DOUBLE_EQ(scores[3], 1.0 - kDamping);
    EXPECT_TRUE(textRankScores({}).empty());
}

TEST(SummaryWording, LabelsDatesAndExcerpts) {
    EXPECT_EQ(categoryLabel("DATA_AI"), "Data And AI");
    EXPECT_EQ(categoryLabel("GOAL_SETTING_ACHIEVEMENT"), "Goal And Setting And Achievement");
    EXPECT_EQ(*categoryHeading("HABITS_ROUTINES"), "Personal Growth: Habits And Routines");
    // "ALL" has no heading of its own, so the result is empty and must be tested before it is
    // dereferenced.
    EXPECT_FALSE(categoryHeading("ALL"));
    EXPECT_EQ(periodPhrase("2024-03-01", "2024-03-05"), "from 1 Mar 2024 to 5 Mar 2024");
    EXPECT_EQ(periodPhrase("2024-12-31", "2024-12-31"), "on 31 Dec 2024");
    // There is no month 13, so the input comes back unchanged.
    EXPECT_EQ(readableDate("2024-13-01"), "2024-13-01");
    EXPECT_EQ(excerpt("a\nb  c", 10), "a b c");
    // The limit covers the text kept, not the dots: seven characters give "abcdef ", the trailing
    // space goes, and "..." makes the result nine long.
    EXPECT_EQ(excerpt("abcdef ghij", 7), "abcdef...");
    // Never cuts inside a UTF-8 character: "é" is two bytes at positions 3 and 4.
    EXPECT_EQ(excerpt("abc\xC3\xA9xyz", 4), "abc...");
}

struct CueCase {
    const char* type;
    const char* sentence;
    bool matches;
};

// Whole stems are compared, not substrings, which is why "resend" does not count as "send".
// INSIGHTS and an unknown type accept a sentence without any cue word.
TEST(ShapeCues, MatchOnStemmedWords) {
    const CueCase cases[]{CueCase{"TASKS", "Send the invoice", true},
                          CueCase{"TASKS", "We need to hire", true},
                          CueCase{"TASKS", "Report due by Friday", true},
                          CueCase{"TASKS", "The sky is blue", false},
                          CueCase{"TASKS", "I resend mail", false},
                          CueCase{"ISSUES", "The build failed twice", true},
                          CueCase{"ISSUES", "Several problems remain", true},
                          CueCase{"ISSUES", "All green", false},
                          CueCase{"EXAMPLES", "Take cities, for example Oslo", true},
                          CueCase{"INSIGHTS", "Anything at all", true},
                          CueCase{"NOT_A_TYPE", "Anything", true}};
    for (const auto& c : cases) {
        EXPECT_EQ(CueMatcher(shapeFor(c.type)).matches(stemWords(c.sentence)), c.matches)
            << c.type << ": " << c.sentence;
    }
}

} // namespace
} // namespace lumiquill::server
