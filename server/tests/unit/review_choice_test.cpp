// The choice of a day's review and the due days of the answers, as pure functions over small fixed
// libraries: who may be chosen, in which order within a source, how places follow each source's share,
// and how long each answer puts a highlight away.

#include "store/review_choice.h"
#include "store/review_schedule.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace lumiquill::server {
namespace {

const std::string kToday = "2024-03-20";

ReviewCandidate candidate(const std::string& id, const std::string& source, ReviewState state = {}) {
    return {id, source, 0, std::move(state)};
}

ReviewState answered(ReviewAnswer answer, const std::string& due, std::optional<std::string> shown = {}) {
    return {answer, 1, std::move(shown), due, false};
}

ReviewState shownOn(const std::string& day) {
    return {std::nullopt, 0, day, std::nullopt, false};
}

struct ChoiceCase {
    const char* name;
    std::vector<ReviewCandidate> library;
    int size;
    std::vector<std::string> expected; // in order
};

class ReviewChoiceTable : public ::testing::TestWithParam<ChoiceCase> {};

// One source throughout, so the order is the order within a source whatever the seed.
TEST_P(ReviewChoiceTable, ChoosesTheExpectedHighlightsInOrder) {
    const ChoiceCase& c = GetParam();
    for (std::uint64_t seed : {1ULL, 2ULL, 99ULL}) {
        EXPECT_EQ(chooseReview(c.library, c.size, seed, kToday), c.expected) << c.name << " seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReviewChoiceTable,
    ::testing::Values(
        ChoiceCase{"empty library", {}, 5, {}},
        ChoiceCase{"fewer than the size: all of them",
                   {candidate("a", "B"), candidate("b", "B", answered(ReviewAnswer::Soon, "2024-03-25"))},
                   5,
                   {"a", "b"}},
        ChoiceCase{
            "discarded never",
            {candidate("a", "B", {std::nullopt, 0, std::nullopt, std::nullopt, true}), candidate("b", "B")},
            5,
            {"b"}},
        ChoiceCase{"never reviewed, then most overdue, then due soonest",
                   {candidate("due-late", "B", answered(ReviewAnswer::Later, "2024-03-30")),
                    candidate("overdue-little", "B", answered(ReviewAnswer::Soon, "2024-03-19")),
                    candidate("fresh", "B"),
                    candidate("overdue-much", "B", answered(ReviewAnswer::Soon, "2024-03-01")),
                    candidate("due-early", "B", answered(ReviewAnswer::Later, "2024-03-22"))},
                   5,
                   {"fresh", "overdue-much", "overdue-little", "due-early", "due-late"}},
        ChoiceCase{"shown lately waits while others are left",
                   {candidate("yesterday", "B", shownOn("2024-03-19")), candidate("fresh", "B"),
                    candidate("long-ago", "B", answered(ReviewAnswer::Soon, "2024-03-08", "2024-03-01"))},
                   2,
                   {"fresh", "long-ago"}},
        ChoiceCase{"shown lately comes when nothing else is left",
                   {candidate("yesterday", "B", shownOn("2024-03-19")), candidate("fresh", "B")},
                   2,
                   {"fresh", "yesterday"}},
        ChoiceCase{"size one",
                   {candidate("b", "B", answered(ReviewAnswer::Soon, "2024-03-10")), candidate("a", "B")},
                   1,
                   {"a"}}),
    [](const ::testing::TestParamInfo<ChoiceCase>& test) {
        std::string name = test.param.name;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
            '_');
        return name;
    });

// Sources of 60, 30 and 10 highlights: every review of ten holds six, three and one of them.
TEST(ReviewChoiceTest, PlacesFollowEachSourcesShare) {
    std::vector<ReviewCandidate> library;
    for (const auto& [source, count] :
         std::map<std::string, int>{{"Long Book", 60}, {"Mid", 30}, {"Short", 10}}) {
        for (int i = 0; i < count; ++i) {
            library.push_back(candidate(source + std::to_string(i), source));
        }
    }
    for (std::uint64_t seed = 0; seed < 50; ++seed) {
        std::map<std::string, int> places;
        for (const std::string& id : chooseReview(library, 10, seed, kToday)) {
            ++places[id.substr(0, id.find_first_of("0123456789"))];
        }
        EXPECT_EQ(places, (std::map<std::string, int>{{"Long Book", 6}, {"Mid", 3}, {"Short", 1}})) << seed;
    }
}

// A source with a fifth of the highlights gets about a fifth of the places over many days, though a
// review of three has no room for a fifth of a place.
TEST(ReviewChoiceTest, ASourcesChanceFollowsItsShareOverManyDays) {
    std::vector<ReviewCandidate> library;
    for (int i = 0; i < 40; ++i) {
        library.push_back(candidate("long" + std::to_string(i), "Long Book"));
    }
    for (int i = 0; i < 10; ++i) {
        library.push_back(candidate("short" + std::to_string(i), "Short Book"));
    }
    int shortPlaces = 0;
    int places = 0;
    for (int day = 0; day < 300; ++day) {
        const std::string date = addDays("2024-01-01", day).value();
        for (const std::string& id : chooseReview(library, 3, reviewSeed("alice", date), date)) {
            shortPlaces += id.starts_with("short") ? 1 : 0;
            ++places;
        }
    }
    EXPECT_EQ(places, 300 * 3);
    EXPECT_NEAR(static_cast<double>(shortPlaces) / places, 0.2, 0.06);
}

TEST(ReviewChoiceTest, SameSeedSameChoiceWhateverTheStoresOrder) {
    std::vector<ReviewCandidate> library;
    for (int i = 0; i < 30; ++i) {
        library.push_back(candidate("h" + std::to_string(i), "S" + std::to_string(i % 4)));
    }
    const auto first = chooseReview(library, 7, reviewSeed("alice", kToday), kToday);
    std::reverse(library.begin(), library.end());
    EXPECT_EQ(chooseReview(library, 7, reviewSeed("alice", kToday), kToday), first);
    EXPECT_EQ(std::set<std::string>(first.begin(), first.end()).size(), 7u) << "no highlight twice";
    EXPECT_NE(reviewSeed("alice", kToday), reviewSeed("alice", "2024-03-21"));
    EXPECT_NE(reviewSeed("alice", kToday), reviewSeed("bob", kToday));
}

struct AnswerStep {
    ReviewAction action;
    std::optional<std::string> due; // after the step, answered on kToday
    int repeats;
    bool discarded;
};

// One highlight answered again and again on the same day: the same answer in a row stretches its
// interval by half each time, another answer starts from its own interval, discard and the favourite
// flag leave the due day alone.
TEST(ReviewScheduleTest, DueDaysAfterEachAnswer) {
    const std::vector<AnswerStep> steps = {
        {ReviewAction::Soon, "2024-03-27", 1, false},
        {ReviewAction::Soon, "2024-03-31", 2, false},
        {ReviewAction::Soon, "2024-04-05", 3, false},
        {ReviewAction::Later, "2024-04-03", 1, false},
        {ReviewAction::Eventually, "2024-04-17", 1, false},
        {ReviewAction::Eventually, "2024-05-01", 2, false},
        {ReviewAction::Favourite, "2024-05-01", 2, false},
        {ReviewAction::Discard, "2024-05-01", 2, true},
    };
    ReviewState state;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        state = nextReviewState(state, steps[i].action, kToday);
        EXPECT_EQ(state.dueDay, steps[i].due) << "step " << i;
        EXPECT_EQ(state.repeats, steps[i].repeats) << "step " << i;
        EXPECT_EQ(state.discarded, steps[i].discarded) << "step " << i;
    }
    EXPECT_EQ(reviewIntervalDays(ReviewAnswer::Eventually, 1000), kMaxReviewIntervalDays);
    EXPECT_EQ(addDays("2024-02-28", 2), "2024-03-01");
    EXPECT_EQ(daysBetween("2024-03-20", "2024-03-01"), -19);
}

} // namespace
} // namespace lumiquill::server
