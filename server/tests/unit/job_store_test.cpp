// The job queue and the summary e-mails in every Store: leases, take-over after expiry, stale owners,
// retries, and idempotent scheduling.

#include "store_fixture.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <thread>

namespace lumiquill::server {
namespace {

using JobStoreTest = testing::StoreTest;

constexpr UtcMillis kNow = 1709640000000; // 2024-03-05T12:00:00Z
constexpr UtcMillis kLease = 60'000;
// The day has to be the one kNow falls on, because the usage check at the end of the scheduling
// test reads the same date. The -1 stands for no limit.
const DailyAllowance kUnlimited{"2024-03-05", -1};
// Covers the 24 hours before kNow. The end is inclusive, hence the millisecond taken off.
const SummaryScope kScope{"AUTO", {}, kNow - 86'400'000, kNow - 1, kManualSummary};

// Queues a summary job that is due from kNow and returns the summary's id, which is also the job's
// targetId. Repeated calls for one user each add a job, which the concurrent test relies on.
std::string requestFor(Store& store, const std::string& user) {
    return store.requestSummary(user, kScope, kUnlimited, kNow).summary->id;
}

// Owner a claims at kNow and renews up to two lease lengths. Owner b is refused until that moment,
// then takes the job over, and from there on only b's calls have an effect.
TEST_P(JobStoreTest, ALeasedJobIsTakenOverOnlyAfterItsLeaseExpiresAndTheStaleOwnerCannotFinishIt) {
    const std::string summaryId = requestFor(*store_, "alice");
    EXPECT_FALSE(store_->claimJob("a", kNow - 1, kLease)) << "not due yet";
    const auto first = store_->claimJob("a", kNow, kLease);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->targetId, summaryId);
    EXPECT_EQ(first->attempts, 1);
    // The lease covers kNow up to, but not including, kNow + 60,000, so this is its last held
    // millisecond.
    EXPECT_FALSE(store_->claimJob("b", kNow + kLease - 1, kLease)) << "lease still held";
    // renewLease takes the new end as an instant, while claimJob takes a length. After this call
    // the job is held until kNow + 120,000, so the claim at kNow + 60,000 below fails.
    EXPECT_TRUE(store_->renewLease(first->id, "a", kNow + 2 * kLease));
    EXPECT_FALSE(store_->claimJob("b", kNow + kLease, kLease)) << "lease was renewed";

    // A lease ends exactly at its stated instant: a claim made at that millisecond succeeds.
    const auto takenOver = store_->claimJob("b", kNow + 2 * kLease, kLease);
    ASSERT_TRUE(takenOver);
    EXPECT_EQ(takenOver->id, first->id);
    // Attempts are counted when a job is claimed, so an owner that vanished without reporting
    // anything still used one up.
    EXPECT_EQ(takenOver->attempts, 2);

    // The first owner woke up late: none of its changes land.
    EXPECT_FALSE(store_->renewLease(first->id, "a", kNow + 10 * kLease));
    // The claim held by a names the right job, but each of these calls also checks the owner.
    // Without that check the late writer would overwrite or end the work that b is doing.
    EXPECT_FALSE(store_->completeSummaryJob(*first, "a", {"Stale", "stale", {}}));
    EXPECT_FALSE(store_->retryJob(first->id, "a", "boom", kNow));
    EXPECT_FALSE(store_->failJob(*first, "a", "boom", "failed"));
    EXPECT_FALSE(store_->completeJob(first->id, "a"));
    EXPECT_FALSE(store_->findSummary("alice", summaryId)->processed);

    EXPECT_TRUE(store_->completeSummaryJob(*takenOver, "b", {"Fresh", "fresh", {}}));
    EXPECT_EQ(store_->findSummary("alice", summaryId)->content.text, "fresh");
    // Even the rightful owner cannot complete a job twice, and the claim below shows that no lapse
    // of time brings it back.
    EXPECT_FALSE(store_->completeJob(first->id, "b")) << "done is final";
    EXPECT_FALSE(store_->claimJob("c", kNow + 100 * kLease, kLease));
}

TEST_P(JobStoreTest, ConcurrentClaimersNeverGetTheSameJob) {
    constexpr int kJobs = 24;
    for (int i = 0; i < kJobs; ++i) {
        requestFor(*store_, "user" + std::to_string(i % 3));
    }
    std::mutex mutex;
    // A multiset keeps duplicates, so a job handed out twice stays visible in the counts below.
    std::multiset<std::string> claimed;
    std::vector<std::thread> claimers;
    for (int t = 0; t < 4; ++t) {
        claimers.emplace_back([&, t] {
            const std::string owner = "instance" + std::to_string(t);
            // All claims use the same fixed instant, so no lease can expire during the test and a
            // second claim of a job could not be a legitimate take-over. The claim is made outside
            // the lock, which guards only the collected ids.
            while (const auto job = store_->claimJob(owner, kNow, kLease)) {
                std::lock_guard lock(mutex);
                claimed.insert(job->id);
            }
        });
    }
    for (auto& thread : claimers) {
        thread.join();
    }
    // 24 entries show that no job was lost, and 24 distinct ids that none was given out twice.
    EXPECT_EQ(claimed.size(), static_cast<std::size_t>(kJobs));
    EXPECT_EQ(std::set<std::string>(claimed.begin(), claimed.end()).size(), static_cast<std::size_t>(kJobs));
}

TEST_P(JobStoreTest, RetriedJobWaitsForItsNextAttemptAndAFailedSummaryJobLeavesAnAnswer) {
    const std::string summaryId = requestFor(*store_, "alice");
    const auto job = store_->claimJob("a", kNow, kLease);
    // Retrying also gives up the lease: b gets the job at kNow + 30,000, although the lease that a
    // took ran until kNow + 60,000.
    ASSERT_TRUE(store_->retryJob(job->id, "a", "generator down", kNow + 30'000));
    EXPECT_FALSE(store_->claimJob("a", kNow + 29'999, kLease));
    const auto again = store_->claimJob("b", kNow + 30'000, kLease);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->attempts, 2);

    // The first text is the job's error, the second is what the user reads as the summary. The
    // summary becomes processed, so nobody waits for it forever.
    ASSERT_TRUE(store_->failJob(*again, "b", "generator down", "This summary could not be written."));
    const auto summary = store_->findSummary("alice", summaryId);
    EXPECT_TRUE(summary->processed);
    EXPECT_EQ(summary->content.text, "This summary could not be written.");
    EXPECT_FALSE(store_->claimJob("c", kNow + 100 * kLease, kLease)) << "failed is final";
}

TEST_P(JobStoreTest, ScheduledMailIsQueuedOncePerUserAndOccurrenceAndCompletesWithItsSummary) {
    store_->saveNotificationSettings("alice", {"alice@example.com", "DAILY", kNow - 1000, true}, true,
                                     kNow - 10'000);
    // Bob is the only one whose summaries are switched off, so he must be missing from the
    // schedules, which are expected as alice, then carol.
    store_->saveNotificationSettings("bob", {"bob@example.com", "WEEKLY", kNow, false}, true, kNow - 10'000);
    store_->saveNotificationSettings("carol", {"carol@example.com", "MONTHLY", kNow, true}, true,
                                     kNow - 10'000);
    const auto schedules = store_->enabledNotificationSchedules();
    ASSERT_EQ(schedules.size(), 2u);
    EXPECT_EQ(schedules[0].userId, "alice");
    EXPECT_EQ(schedules[0].settings.email, "alice@example.com");
    EXPECT_EQ(schedules[0].settings.startAt, kNow - 1000);
    EXPECT_EQ(schedules[1].userId, "carol");

    const UtcMillis day = 86'400'000;
    EXPECT_TRUE(store_->enqueueScheduledMail("alice", kNow, kNow - day, kNow, kNow));
    // The later time of the call makes no difference: user and occurrence alone decide whether a
    // mail is already queued. Carol's mail for the same occurrence is therefore accepted.
    EXPECT_FALSE(store_->enqueueScheduledMail("alice", kNow, kNow - day, kNow, kNow + 5));
    EXPECT_TRUE(store_->enqueueScheduledMail("carol", kNow, kNow - day, kNow, kNow));

    std::vector<ClaimedJob> jobs;
    while (auto claimed = store_->claimJob("a", kNow, kLease)) {
        jobs.push_back(*claimed);
    }
    ASSERT_EQ(jobs.size(), 2u) << "one job per occurrence";
    // Both jobs are due at the same instant, so the test looks alice's up instead of relying on
    // the order of the claims.
    const auto job =
        std::find_if(jobs.begin(), jobs.end(), [](const auto& j) { return j.userId == "alice"; });
    ASSERT_NE(job, jobs.end());
    EXPECT_EQ(job->kind, kMailJob);
    EXPECT_FALSE(store_->scheduledMail("bob", job->targetId)) << "scoped by user";
    const auto mail = store_->scheduledMail("alice", job->targetId);
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->occurrenceAt, kNow);
    EXPECT_EQ(mail->periodStart, kNow - day);
    EXPECT_EQ(mail->periodEnd, kNow);
    EXPECT_FALSE(mail->sent);

    const SummaryScope scope{"AUTO", {}, kNow - day, kNow - 1, kScheduledSummary};
    // The job was claimed by a, so b's call must change nothing, neither the mail nor the list of
    // summaries.
    EXPECT_FALSE(store_->completeMailJob(*job, "b", scope, {"Daily", "text", {}}, kNow + 1));
    EXPECT_TRUE(store_->summaries("alice", {0, std::nullopt, ""}).empty()) << "a stale owner stores nothing";
    // One call marks the mail as sent and stores its summary, so the two cannot disagree.
    ASSERT_TRUE(store_->completeMailJob(*job, "a", scope, {"Daily", "text", {}}, kNow + 1));
    EXPECT_TRUE(store_->scheduledMail("alice", job->targetId)->sent);
    const auto listed = store_->summaries("alice", {0, std::nullopt, ""});
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].scope.source, kScheduledSummary);
    EXPECT_TRUE(listed[0].processed);
    EXPECT_EQ(store_->dailyUsage("alice", "2024-03-05").summaries, 0) << "not counted as a manual summary";
    EXPECT_FALSE(store_->enqueueScheduledMail("alice", kNow, kNow - day, kNow, kNow + 10))
        << "sent stays sent";
}

// Runs every test above once for each store that bothStores() yields, so the rules hold whichever
// database is behind the interface.
INSTANTIATE_TEST_SUITE_P(Stores, JobStoreTest, testing::bothStores(), testing::storeName);

} // namespace
} // namespace lumiquill::server
