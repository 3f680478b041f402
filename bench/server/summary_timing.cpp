/*
 * Builds a reproducible set of short passages from fixed sentence parts, then runs the extractive
 * summarizer over the same request several times and reports the median duration. Generation
 * happens once, before any clock starts, so the figure covers summarizing alone. The number of
 * highlights cited by a run is carried out beside the time.
 */
#include "summary_timing.h"

#include "categories/category_codes.h"
#include "summarizer/extractive_summarizer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <random>
#include <string>
#include <vector>

namespace lumiquill::bench {
namespace {

using server::SummaryHighlight;
using server::SummaryRequest;

constexpr std::array<const char*, 12> kSubjects{
    "The deploy pipeline",
    "Our weekly review",
    "A short morning walk",
    "The quarterly budget",
    "Spaced repetition",
    "The new onboarding",
    "Remote teams",
    "A written decision log",
    "Index funds",
    "The support queue",
    "Deep work",
    "The database migration",
};
// These start in lower case and carry no full stop because they follow a subject in mid-sentence;
// the generator adds the punctuation, while the follow-ups bring their own.
constexpr std::array<const char*, 12> kClaims{
    "keeps failing on the integration stage",
    "works best with a clear agenda",
    "improves focus for the rest of the day",
    "needs a second pass before Friday",
    "beats rereading for long-term memory",
    "should pair every hire with a mentor",
    "write more and meet less",
    "saves hours of repeated discussion",
    "quietly outperform most active managers",
    "grows whenever a release slips",
    "needs long blocks without notifications",
    "must be rehearsed on a copy first",
};
constexpr std::array<const char*, 6> kFollowUps{
    "We need to book time for it next week.", "Nobody measured the effect yet.",
    "The numbers from March support this.",   "It is easy to forget under pressure.",
    "Send the notes to the team by Monday.",  "Try it for a month and compare.",
};

// Passages of two or three sentences from a fixed seed: varied enough for the ranking to matter,
// the same on every run.
std::vector<SummaryHighlight> generatedHighlights(std::size_t count) {
    std::mt19937 random(20240305);
    // Captures the generator by reference so that all draws advance one sequence; adding, removing
    // or reordering a draw changes the passages that follow and makes timings hard to compare with
    // earlier ones.
    const auto pick = [&random](const auto& list) { return std::string(list[random() % list.size()]); };
    std::vector<SummaryHighlight> highlights;
    highlights.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Two sentences allow 12 * 12 * 6 = 864 combinations, so passages can repeat within a
        // large set.
        std::string content = pick(kSubjects) + " " + pick(kClaims) + ". " + pick(kFollowUps);
        // Items 0, 3, 6 and so on get a third sentence, and the index in its note makes those
        // passages unique.
        if (i % 3 == 0) {
            content += " " + pick(kSubjects) + " " + pick(kClaims) + " (note " + std::to_string(i) + ").";
        }
        const auto& category = server::kCategoryCodes[random() % server::kCategoryCodes.size()];
        highlights.push_back({"h-" + std::to_string(i),
                              std::move(content),
                              "Reading list",
                              {std::string(category.code)},
                              "2024-03-" + std::to_string(1 + i % 28)});
    }
    return highlights;
}

} // namespace

// Needs at least one run, since the median is read from the list of times without a check for an
// empty one.
SummaryTiming timeExtractiveSummary(std::size_t highlights, int runs) {
    const SummaryRequest request{generatedHighlights(highlights), "AUTO", "2024-03-01", "2024-03-31", {}};
    std::vector<double> times;
    SummaryTiming timing;
    for (int run = 0; run < runs; ++run) {
        // The clock is read again as soon as the summary is returned, so counting the citations
        // and destroying the result stay outside the measured time.
        const auto start = std::chrono::steady_clock::now();
        const server::GeneratedSummary summary = server::summarizeExtractively(request);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        timing.citedHighlights = summary.usedHighlightIds.size();
    }
    std::sort(times.begin(), times.end());
    // With 5 runs this is index 2, the true middle: 4, 9, 5, 7, 6 sorts to 4, 5, 6, 7, 9 and gives
    // 6. An even count takes the upper of the two middle values.
    timing.medianMs = times[times.size() / 2];
    return timing;
}

} // namespace lumiquill::bench
