// Summaries in every Store: request with its allowance, listing by overlap, full-text search, and
// scoping by user.

#include "store_fixture.h"

#include <atomic>
#include <thread>

namespace lumiquill::server {
namespace {

using SummaryStoreTest = testing::StoreTest;

// Checks the summary side of the Store interface, running every test once on SQLite and once on
// PostgreSQL, each time on a fresh database. A summary passes through three calls: requestSummary
// stores it unprocessed and queues a job, claimJob hands that job to a worker, and
// completeSummaryJob writes the content that listing and search then return. Times are passed in
// as UTC milliseconds, so the tests need no clock and can place summaries to the millisecond.
constexpr UtcMillis kDay = 86'400'000;
// This is 19787 whole days after the epoch, so adding or subtracting multiples of kDay lands on a
// UTC midnight again.
constexpr UtcMillis kMar5 = 1709596800000; // 2024-03-05T00:00:00Z
// A maximum of -1 sets no limit, for the tests that are not about the allowance.
const DailyAllowance kUnlimited{"2024-03-05", -1};

// Covers whole days: [first, last].
SummaryScope days(UtcMillis first, UtcMillis last, std::vector<std::string> categories = {}) {
    // Both arguments are midnights, and the end is inclusive: days(kMar5, kMar5) runs from
    // 1709596800000 to 1709683199999, the last millisecond of March 5.
    return {"TASKS", std::move(categories), first, last + kDay - 1, kManualSummary};
}

class SummaryStoreFixture : public SummaryStoreTest {
protected:
    // Requests a summary for alice and lets a job write its content.
    std::string summarize(const SummaryScope& scope, const std::string& title, const std::string& text,
                          UtcMillis createdAt = kMar5) {
        const auto requested = store_->requestSummary("alice", scope, kUnlimited, createdAt);
        // claimJob takes no summary id, so call this helper only while no other job is waiting;
        // the check below fails if the claimed job belongs to another summary. It is an EXPECT
        // because ASSERT macros cannot be used in a function that returns a value.
        const auto job = store_->claimJob("worker", createdAt, 60'000);
        EXPECT_TRUE(job && job->targetId == requested.summary->id);
        EXPECT_TRUE(store_->completeSummaryJob(*job, "worker", {title, text, {}}));
        return requested.summary->id;
    }

    // Keeps the order in which the store returns the summaries, so comparing the result also
    // checks the sorting.
    std::vector<std::string> listedIds(const SummaryQuery& query, const std::string& user = "alice") {
        std::vector<std::string> ids;
        for (const auto& summary : store_->summaries(user, query)) {
            ids.push_back(summary.id);
        }
        return ids;
    }
};

TEST_P(SummaryStoreFixture, RequestedSummaryIsListedUnprocessedThenReadsBackWithItsContent) {
    const SummaryScope scope = days(kMar5, kMar5 + kDay, {"DATA_AI", "OUTCOMES"});
    // Created at +5 but claimed at +10, so the later check of createdAt shows that neither
    // claiming nor completing the job overwrites it.
    const auto requested = store_->requestSummary("alice", scope, kUnlimited, kMar5 + 5);
    ASSERT_FALSE(requested.overLimit);
    const std::string id = requested.summary->id;
    EXPECT_EQ(id.size(), 36u);

    const auto pending = store_->summaries("alice", {kMar5, std::nullopt, ""});
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_FALSE(pending[0].processed);
    EXPECT_EQ(pending[0].content.text, "");

    const auto job = store_->claimJob("worker", kMar5 + 10, 60'000);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->kind, kSummaryJob);
    EXPECT_EQ(job->userId, "alice");
    // Line breaks, accents, an emoji and both kinds of quotes must come back unchanged. No
    // highlights h1 and h2 are stored here: the summary keeps its own copy of their id and
    // content.
    const SummaryContent content{
        "Tasks", "- ship it [1]\n\nünïcödé 😀 'quoted' \"x\"", {{"h1", "Ship it"}, {"h2", "Deleted later"}}};
    ASSERT_TRUE(store_->completeSummaryJob(*job, "worker", content));

    const auto found = store_->findSummary("alice", id);
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->processed);
    EXPECT_EQ(found->userId, "alice");
    EXPECT_EQ(found->createdAt, kMar5 + 5);
    EXPECT_EQ(found->scope.summarizationType, "TASKS");
    EXPECT_EQ(found->scope.categories, scope.categories);
    EXPECT_EQ(found->scope.startAt, scope.startAt);
    EXPECT_EQ(found->scope.endAt, scope.endAt);
    EXPECT_EQ(found->scope.source, kManualSummary);
    EXPECT_EQ(found->content.title, content.title);
    EXPECT_EQ(found->content.text, content.text);
    EXPECT_EQ(found->content.highlights, content.highlights);

    EXPECT_FALSE(store_->findSummary("bob", id));
    // Listing is checked with and without a term, since both ways must keep to the user's own
    // summaries.
    EXPECT_TRUE(store_->summaries("bob", {0, std::nullopt, ""}).empty());
    EXPECT_TRUE(store_->summaries("bob", {0, std::nullopt, "ship"}).empty());
}

TEST_P(SummaryStoreFixture, ListsSummariesOverlappingTheQueryNewestFirst) {
    // a: Mar 1-3, b: Mar 5, c: Mar 6-10; created in the order a, c, b.
    const std::string a = summarize(days(kMar5 - 4 * kDay, kMar5 - 2 * kDay), "a", "a", kMar5);
    // Creation order differs from date order on purpose: newest first gives b, c, a, while sorting
    // by start day would give c, b, a.
    const std::string c = summarize(days(kMar5 + kDay, kMar5 + 5 * kDay), "c", "c", kMar5 + 1);
    const std::string b = summarize(days(kMar5, kMar5), "b", "b", kMar5 + 2);
    // A summary is expected when its end is at or after from and its start is before to; to itself
    // is excluded. With to = kMar5 + kDay, c starts exactly there and is left out. Summary a ends
    // at kMar5 - kDay - 1, so a query from that millisecond finds it and one from the next does
    // not.
    struct Case {
        UtcMillis from;
        std::optional<UtcMillis> to;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {0, std::nullopt, {b, c, a}},
        {kMar5, std::nullopt, {b, c}},                     // open-ended from Mar 5
        {kMar5, kMar5 + kDay, {b}},                        // exactly Mar 5
        {kMar5 - kDay, kMar5, {}},                         // Mar 4 lies between a and b
        {kMar5 - 2 * kDay, kMar5 - 2 * kDay + 1, {a}},     // a's last day, first millisecond
        {kMar5 - kDay - 1, kMar5 - kDay, {a}},             // a's very last millisecond
        {kMar5 + 3 * kDay, kMar5 + 30 * kDay, {c}},        // inside c
        {kMar5 + 6 * kDay, std::nullopt, {}},              // after everything
        {kMar5 - 10 * kDay, kMar5 + 10 * kDay, {b, c, a}}, // around everything
    };
    for (const Case& test : cases) {
        // The message names the case, as the loop shares one line for all of them; -1 stands for
        // an open end.
        EXPECT_EQ(listedIds({test.from, test.to, ""}), test.expected)
            << "from " << test.from << " to " << test.to.value_or(-1);
    }
}

TEST_P(SummaryStoreFixture, SearchMatchesWordsOfTitleAndTextAndTreatsTheTermAsPlainWords) {
    const SummaryScope scope = days(kMar5, kMar5);
    const std::string deploy = summarize(scope, "Deploy plan", "Roll out the R&D build on Friday.", kMar5);
    const std::string budget = summarize(
        scope, "Budget", "Robert'); DROP TABLE summaries;-- said \"cut costs\" NEAR the end", kMar5 + 1);
    struct Case {
        std::string term;
        std::vector<std::string> expected;
    };
    // Every word of the term must occur in the same summary. NEAR(cut end) matches because the
    // budget text holds "near", "cut" and "end" as words, while "table OR deploy" fails because no
    // summary holds all three. "the" must match too, so common words may not be dropped from the
    // index.
    const std::vector<Case> cases = {
        {"deploy", {deploy}},      // title word, any case
        {"FRIDAY", {deploy}},      // text word
        {"roll friday", {deploy}}, // every word, in any order
        {"roll budget", {}},       // words of different summaries
        {"R&D", {deploy}},
        {"\"cut costs\"", {budget}},               // quotes are not syntax
        {"\"cut", {budget}},                       // nor an unbalanced one
        {"'); DROP TABLE summaries;--", {budget}}, // nor SQL
        {"table OR deploy", {}},                   // nor FTS operators: "or" is a word to find
        {"NEAR(cut end)", {budget}},
        {"title:budget", {}}, // no column filter: "title" is not in its text
        {"deplo*", {}},       // no prefix search
        {"the", {budget, deploy}},
        {"!!! ... ---", {}}, // punctuation only matches nothing
        {"missing", {}},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(listedIds({0, std::nullopt, test.term}), test.expected) << test.term;
    }
    // The search narrows the date filter; it does not widen it, nor reach another user's summaries.
    EXPECT_TRUE(listedIds({kMar5 + kDay, std::nullopt, "deploy"}).empty());
    EXPECT_TRUE(listedIds({0, std::nullopt, "deploy"}, "bob").empty());
}

TEST_P(SummaryStoreFixture, DailyAllowanceStopsRequestsWithoutStoringOrQueueing) {
    const DailyAllowance two{"2024-03-05", 2};
    const SummaryScope scope = days(kMar5, kMar5);
    EXPECT_FALSE(store_->requestSummary("alice", scope, two, kMar5).overLimit);
    EXPECT_FALSE(store_->requestSummary("alice", scope, two, kMar5).overLimit);
    // The third request against a maximum of two: it returns no summary, and the counts below stay
    // at two.
    const auto refused = store_->requestSummary("alice", scope, two, kMar5);
    EXPECT_TRUE(refused.overLimit);
    EXPECT_FALSE(refused.summary);
    EXPECT_EQ(store_->summaries("alice", {0, std::nullopt, ""}).size(), 2u);
    EXPECT_EQ(store_->dailyUsage("alice", "2024-03-05").summaries, 2);
    EXPECT_EQ(store_->dailyUsage("alice", "2024-03-05").highlights, 0);
    // The count belongs to a user and the day named in the allowance. The creation time is still
    // March 5 here, yet the new day string starts a new count.
    EXPECT_FALSE(store_->requestSummary("alice", scope, {"2024-03-06", 2}, kMar5).overLimit);
    EXPECT_FALSE(store_->requestSummary("bob", scope, two, kMar5).overLimit);
    int jobs = 0;
    // The loop ends because a claimed job is not handed out again at the same moment. Two jobs for
    // alice on March 5, one for her on March 6 and one for bob make four; a job queued by the
    // refused request would be a fifth.
    while (store_->claimJob("worker", kMar5, 60'000)) {
        ++jobs;
    }
    EXPECT_EQ(jobs, 4);
}

// Counting and storing must be one atomic step in the store. If two threads could both read a
// count of two against the maximum of three, both would go on and a fourth summary would appear.
TEST_P(SummaryStoreFixture, ConcurrentRequestsNeverExceedTheAllowance) {
    std::atomic<int> created = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([this, &created] {
            const auto result = store_->requestSummary("alice", days(kMar5, kMar5), {"2024-03-05", 3}, kMar5);
            created += result.overLimit ? 0 : 1;
        });
    }
    // The threads use store_ and the local counter by reference, so all must have ended before the
    // results are read.
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(created, 3);
    EXPECT_EQ(store_->summaries("alice", {0, std::nullopt, ""}).size(), 3u);
    EXPECT_EQ(store_->dailyUsage("alice", "2024-03-05").summaries, 3);
}

TEST_P(SummaryStoreFixture, DeletingAnAccountRemovesItsSummariesJobsAndSearchEntries) {
    // Gives alice a finished summary with a searchable text; her second request below leaves a job
    // still waiting, so the deletion has both to remove.
    summarize(days(kMar5, kMar5), "Plan", "alpha");
    store_->requestSummary("bob", days(kMar5, kMar5), kUnlimited, kMar5);
    store_->requestSummary("alice", days(kMar5, kMar5), kUnlimited, kMar5);
    store_->deleteAccount("alice", "2024-03-05");
    EXPECT_TRUE(store_->summaries("alice", {0, std::nullopt, ""}).empty());
    EXPECT_TRUE(store_->summaries("alice", {0, std::nullopt, "alpha"}).empty());
    // Only bob's job may be left. The second claim finds nothing, which shows that alice's waiting
    // job went with her account.
    const auto job = store_->claimJob("worker", kMar5, 60'000);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->userId, "bob");
    EXPECT_FALSE(store_->claimJob("worker", kMar5, 60'000));
}

// storeName puts Sqlite or Postgres into each test's name, so a failure shows which store it came
// from. A store added to bothStores() runs through all these tests.
INSTANTIATE_TEST_SUITE_P(Stores, SummaryStoreFixture, testing::bothStores(), testing::storeName);

} // namespace
} // namespace lumiquill::server
