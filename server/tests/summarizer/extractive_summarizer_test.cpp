// The extractive generator end to end: the shape each type gives, citations, filters, empty periods.

#include "summarizer/extractive_summarizer.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>

namespace lumiquill::server {
namespace {

const std::vector<SummaryHighlight> kHighlights{
    {"h-tasks",
     "Send the quarterly report to Anna by Friday. The office coffee was good today. We need to book the "
     "venue "
     "for the offsite.",
     "Team chat",
     {"TASKS_ACTIONS"},
     "2024-03-01"},
    {"h-dev",
     "The deploy pipeline keeps failing on the integration stage. Rust is a systems language. Storing the "
     "API "
     "keys in plain text is a security risk.",
     std::nullopt,
     {"DEVELOPMENT_CODING", "CYBERSECURITY"},
     "2024-03-02"},
    {"h-health",
     "Sleep quality improves when screens are off an hour before bed. Morning walks help with focus and "
     "sleep "
     "quality.",
     "Health blog",
     {"PHYSICAL_HEALTH"},
     "2024-03-03"},
    {"h-plain", "Curiosity compounds over years of reading.", std::nullopt, {}, "2024-03-04"},
};

SummaryRequest requestFor(std::string type, std::vector<SummaryHighlight> highlights = kHighlights,
                          std::vector<std::string> categories = {}) {
    return {std::move(highlights), std::move(type), "2024-03-01", "2024-03-05", std::move(categories)};
}

struct Bullet {
    std::string lead; // "- " or "- [ ] "
    std::string sentence;
    std::size_t citation; // 1-based
};

std::vector<Bullet> bulletsOf(const std::string& markdown) {
    static const std::regex kBullet(R"(^(- (?:\[ \] )?)(.*) \[(\d+)\]$)");
    std::vector<Bullet> bullets;
    std::istringstream lines(markdown);
    std::string line;
    std::smatch m;
    while (std::getline(lines, line)) {
        if (std::regex_match(line, m, kBullet)) {
            bullets.push_back({m[1], m[2], std::stoul(m[3])});
        }
    }
    return bullets;
}

std::vector<std::string> sentencesOf(const GeneratedSummary& summary) {
    std::vector<std::string> sentences;
    for (const auto& b : bulletsOf(summary.markdownText)) {
        sentences.push_back(b.sentence);
    }
    return sentences;
}

const SummaryHighlight& highlightById(const std::vector<SummaryHighlight>& highlights,
                                      const std::string& id) {
    for (const auto& h : highlights) {
        if (h.id == id) {
            return h;
        }
    }
    throw std::runtime_error("no highlight " + id);
}

class EveryType : public testing::TestWithParam<const char*> {};

// Holds for every type: bullets exist, each cites the highlight it was taken from, the sources list
// numbers every cited highlight once, the same input gives the same summary, and the title survives the
// screens' title clean-up (letters, digits, blanks and points only).
TEST_P(EveryType, BulletsCiteTheirHighlightAndOutputIsStable) {
    const auto request = requestFor(GetParam());
    const GeneratedSummary summary = summarizeExtractively(request);

    const auto bullets = bulletsOf(summary.markdownText);
    ASSERT_FALSE(bullets.empty()) << summary.markdownText;
    for (const auto& b : bullets) {
        ASSERT_GE(b.citation, 1u);
        ASSERT_LE(b.citation, summary.usedHighlightIds.size());
        const auto& cited = highlightById(kHighlights, summary.usedHighlightIds[b.citation - 1]);
        EXPECT_NE(cited.content.find(b.sentence), std::string::npos) << b.sentence << " cites " << cited.id;
    }
    for (std::size_t n = 1; n <= summary.usedHighlightIds.size(); ++n) {
        EXPECT_NE(summary.markdownText.find("\n" + std::to_string(n) + ". \""), std::string::npos);
    }
    EXPECT_TRUE(std::regex_match(summary.title, std::regex(R"([A-Za-z0-9_ .]+)"))) << summary.title;

    const GeneratedSummary again = summarizeExtractively(request);
    EXPECT_EQ(again.title, summary.title);
    EXPECT_EQ(again.markdownText, summary.markdownText);
    EXPECT_EQ(again.usedHighlightIds, summary.usedHighlightIds);
}

INSTANTIATE_TEST_SUITE_P(Types, EveryType,
                         testing::Values("AUTO", "TASKS", "NEWS", "EXAMPLES", "MEETINGS", "ACTIVITY",
                                         "PERFORMANCE", "ISSUES", "ANNOUNCEMENTS", "ALERTS", "INSIGHTS"));

std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

TEST(ExtractiveSummarizer, TasksBecomeAChecklistOfTheActionableSentences) {
    const auto summary = summarizeExtractively(requestFor("TASKS"));
    EXPECT_EQ(summary.title, "Tasks in your highlights from 1 Mar 2024 to 5 Mar 2024");
    for (const auto& b : bulletsOf(summary.markdownText)) {
        EXPECT_EQ(b.lead, "- [ ] ");
    }
    EXPECT_EQ(sorted(sentencesOf(summary)), sorted({"Send the quarterly report to Anna by Friday.",
                                                    "We need to book the venue for the offsite."}));
    EXPECT_EQ(summary.usedHighlightIds, std::vector<std::string>{"h-tasks"});
    EXPECT_NE(summary.markdownText.find("1. \"Send the quarterly report"), std::string::npos);
    EXPECT_NE(summary.markdownText.find("(Team chat)"), std::string::npos);
}

TEST(ExtractiveSummarizer, IssuesPickTheProblemSentences) {
    const auto summary = summarizeExtractively(requestFor("ISSUES"));
    EXPECT_EQ(sorted(sentencesOf(summary)),
              sorted({"The deploy pipeline keeps failing on the integration stage.",
                      "Storing the API keys in plain text is a security risk."}));
    EXPECT_EQ(summary.usedHighlightIds, std::vector<std::string>{"h-dev"});
}

TEST(ExtractiveSummarizer, OverviewGroupsBulletsUnderCategoryHeadingsInListOrder) {
    const auto text = summarizeExtractively(requestFor("AUTO")).markdownText;
    const auto productivity = text.find("### Productivity: Tasks And Actions\n");
    const auto technology = text.find("### Technology: Development And Coding\n");
    const auto health = text.find("### Health: Physical And Health\n");
    const auto other = text.find("### Other\n");
    ASSERT_NE(productivity, std::string::npos) << text;
    ASSERT_NE(technology, std::string::npos) << text;
    ASSERT_NE(health, std::string::npos) << text;
    ASSERT_NE(other, std::string::npos) << text;
    EXPECT_LT(productivity, technology);
    EXPECT_LT(technology, health);
    EXPECT_LT(health, other);
    // A sentence sits under its own highlight's heading.
    const auto walks = text.find("- Morning walks help with focus");
    EXPECT_GT(walks, health);
    EXPECT_LT(walks, other);
}

TEST(ExtractiveSummarizer, CategoryFilterKeepsOnlyHighlightsOfThoseCategories) {
    const auto summary = summarizeExtractively(requestFor("INSIGHTS", kHighlights, {"PHYSICAL_HEALTH"}));
    EXPECT_EQ(summary.usedHighlightIds, std::vector<std::string>{"h-health"});
    // "ALL" is no restriction.
    const auto all = summarizeExtractively(requestFor("INSIGHTS", kHighlights, {"ALL"}));
    EXPECT_EQ(all.markdownText, summarizeExtractively(requestFor("INSIGHTS")).markdownText);
}

TEST(ExtractiveSummarizer, EmptyPeriodSaysThereWereNoHighlights) {
    const auto summary = summarizeExtractively(requestFor("TASKS", {}));
    EXPECT_EQ(summary.title, "Tasks in your highlights from 1 Mar 2024 to 5 Mar 2024");
    EXPECT_EQ(summary.markdownText,
              "There were no highlights from 1 Mar 2024 to 5 Mar 2024, so there is nothing to summarise.\n");
    EXPECT_TRUE(summary.usedHighlightIds.empty());

    const auto filtered = summarizeExtractively(requestFor("AUTO", kHighlights, {"DATA_AI"}));
    EXPECT_EQ(filtered.markdownText,
              "There were no highlights in Data And AI from 1 Mar 2024 to 5 Mar 2024, so there is nothing to "
              "summarise.\n");

    auto request = requestFor("AUTO", {{"h-dots", "...", std::nullopt, {}, "2024-03-01"}});
    request.endDate = request.startDate;
    EXPECT_EQ(summarizeExtractively(request).markdownText,
              "Your highlights on 1 Mar 2024 hold no text to summarise.\n");
}

TEST(ExtractiveSummarizer, WithoutCueMatchesFallsBackToCentralSentencesAndSaysSo) {
    const std::vector<SummaryHighlight> calm{
        {"a", "Rivers carve valleys over millennia. Valleys shelter rivers.", std::nullopt, {}, "2024-03-01"},
        {"b", "Mountains rise slowly.", std::nullopt, {}, "2024-03-02"}};
    const auto summary = summarizeExtractively(requestFor("TASKS", calm));
    EXPECT_EQ(summary.markdownText.rfind("No tasks stood out in these highlights", 0), 0u)
        << summary.markdownText;
    const auto bullets = bulletsOf(summary.markdownText);
    ASSERT_EQ(bullets.size(), 3u);
    for (const auto& b : bullets) {
        EXPECT_EQ(b.lead, "- ");
    }
}

TEST(ExtractiveSummarizer, ThousandHighlightsStayWithinTheBulletCap) {
    std::vector<SummaryHighlight> many;
    for (int i = 0; i < 1000; ++i) {
        const std::string n = std::to_string(i);
        many.push_back({"id-" + n,
                        "Review pull request " + n + " before the release. The build " + n +
                            " failed on step " + std::to_string(i % 7) + ". Notes about topic " +
                            std::to_string(i % 13) + " and coffee.",
                        std::nullopt,
                        {i % 2 ? "DATA_AI" : "TASKS_ACTIONS"},
                        "2024-03-01"});
    }
    for (const char* type : {"AUTO", "TASKS"}) {
        const auto summary = summarizeExtractively(requestFor(type, many));
        EXPECT_EQ(bulletsOf(summary.markdownText).size(), kMaxBullets) << type;
        EXPECT_LE(summary.usedHighlightIds.size(), kMaxBullets);
    }
}

} // namespace
} // namespace lumiquill::server
