/*
 * Pins the order of kCategoryCodes and the two mappings built on it, from code to family and from
 * family to home group. One table of runs serves both halves: the first test walks the code list
 * with it, and the home group test uses it to reach each family. The last test then goes from
 * lists of codes to the combined flags. A code that is added, moved or removed has to be matched
 * in the table.
 */
#include "categories/category_codes.h"
#include "categories/home_groups.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace lumiquill::server {
namespace {

// The first code of each family and how many codes it holds; together they cover the list in order.
struct FamilyRun {
    Family family;
    std::string_view first;
    std::size_t size;
};
// The sizes add up to 56 and the starts follow from them: 0, 5, 10, 15, 19, 26 and so on. The
// order of the rows matters, because no row stores its own start.
constexpr FamilyRun kRuns[] = {
    {Family::Productivity, "TASKS_ACTIONS", 5},
    {Family::Technology, "DEVELOPMENT_CODING", 5},
    {Family::Business, "STRATEGY_PLANNING", 5},
    {Family::Health, "PHYSICAL_HEALTH", 4},
    {Family::Learning, "SPECIFIC_AREAS", 7},
    {Family::PersonalGrowth, "SELF_AWARENESS", 5},
    {Family::PersonalFinance, "PERSONAL_FINANCE", 5},
    {Family::Relationships, "INTERPERSONAL_RELATIONSHIPS", 5},
    {Family::Creativity, "CREATIVE_PROCESS", 5},
    {Family::Travel, "TRAVEL_PLANNING", 5},
    {Family::Environment, "ENVIRONMENTAL_ISSUES", 5},
};

TEST(CategoryCodes, FamiliesAreConsecutiveRunsOfTheListInOrder) {
    std::size_t at = 0;
    for (const auto& run : kRuns) {
        // A wrong start shifts the indexes that follow, so the test stops here instead of
        // reporting a failure for each later code.
        ASSERT_EQ(kCategoryCodes[at].code, run.first);
        for (std::size_t i = at; i < at + run.size; ++i) {
            EXPECT_EQ(familyOf(kCategoryCodes[i].code), run.family) << kCategoryCodes[i].code;
        }
        at += run.size;
    }
    // Catches codes appended after the last run, which the loop would not visit.
    EXPECT_EQ(at, kCategoryCodes.size());
    EXPECT_EQ(kCategoryCodes.back().code, "PERSONAL_IMPACT");
}

TEST(CategoryCodes, AllAndUnknownTextsHaveNoFamily) {
    // The lower-case text and the one with a trailing space show that the lookup is exact, with no
    // case folding or trimming.
    for (std::string_view text : {"ALL", "", "tasks_actions", "UNKNOWN", "TASKS_ACTIONS "}) {
        EXPECT_FALSE(familyOf(text).has_value()) << '"' << text << '"';
    }
}

TEST(HomeGroups, OnlyFourFamiliesFeedTheHomeTotals) {
    const std::map<Family, std::optional<HomeGroup>> kExpected = {
        {Family::Productivity, HomeGroup::Productivity},
        {Family::Technology, HomeGroup::Technology},
        {Family::Business, HomeGroup::Business},
        {Family::Learning, HomeGroup::Learning},
    };
    // Walking kRuns instead of kExpected also covers the seven families that must have no group.
    for (const auto& run : kRuns) {
        const auto it = kExpected.find(run.family);
        EXPECT_EQ(homeGroupOf(run.family), it == kExpected.end() ? std::nullopt : it->second)
            << familyName(run.family);
    }
}

TEST(HomeGroups, AHighlightCountsInEveryGroupItHasACodeOf) {
    struct Case {
        std::vector<std::string> codes;
        HomeGroupFlags expected;
    };
    // Families without a group and unknown texts add nothing, and two codes of one group set its
    // flag once: DATA_AI and DEVELOPMENT_CODING both lead to technology.
    const Case kCases[] = {
        {{}, {}},
        {{"MENTAL_HEALTH", "TAXES"}, {}},
        {{"ALL", "NOT_A_CODE"}, {}},
        {{"OUTCOMES"}, {.productivity = true}},
        {{"DATA_AI", "TASKS_ACTIONS", "DEVELOPMENT_CODING"}, {.productivity = true, .technology = true}},
        {{"TRAVEL_TIPS", "SUBJECT_SPECIFIC", "MARKETING_SALES"}, {.learning = true, .business = true}},
    };
    for (const auto& c : kCases) {
        const auto flags = homeGroupsOf(c.codes);
        EXPECT_EQ(flags, c.expected) << ::testing::PrintToString(c.codes);
        // Computed from the expected flags, so any() is checked independently of the comparison
        // above.
        EXPECT_EQ(flags.any(), c.expected.productivity || c.expected.technology || c.expected.learning ||
                                   c.expected.business);
    }
}

} // namespace
} // namespace lumiquill::server
