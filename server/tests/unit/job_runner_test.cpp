// The job runner on a real SQLite store with a fixed clock and a recording mailer: summary jobs write
// the summary, mail jobs send once and record it, failures retry with back-off and are given up.

#include "fake_session_verifier.h"
#include "jobs/job_runner.h"
#include "jobs/mail_scheduler.h"
#include "postgres_cluster.h"
#include "store/postgres_store.h"
#include "store/sqlite_store.h"
#include "summarizer/extractive_summarizer.h"
#include "temp_dir.h"
#include "util/date_time.h"
#include "util/token_hash.h"

#include <gtest/gtest.h>
#include <sstream>
#include <thread>

namespace lumiquill::server {
namespace {

// When the schedules of most tests here were saved: days before the clock's now.
const UtcMillis kSavedEarlier = *parseInstant("2024-03-01T00:00:00Z");

// Stands in for the mail relay. A message that gets through ends up in both lists, a refused one
// only in attemptedKeys, so comparing the two tells how many attempts failed.
class RecordingMailer final : public Mailer {
public:
    void send(const MailMessage& message) override {
        // The key is noted before the failure check, so an attempt that throws still leaves its
        // key to compare with the retry's.
        attemptedKeys.push_back(message.key);
        // Counts down to success: with failures = 1 the first send throws and the second is
        // recorded. A value above the number of attempts makes every send of a test fail.
        if (failures > 0) {
            --failures;
            throw MailError("relay refused");
        }
        sent.push_back(message);
    }
    std::vector<MailMessage> sent;
    std::vector<std::string> attemptedKeys;
    int failures = 0;
};

class JobRunnerTest : public ::testing::Test {
protected:
    // Fixes the process's local zone to UTC, so that the expected instants hold on any machine.
    // The members are already built when this body runs, so the zone applies to what the tests do,
    // not to the members' construction.
    JobRunnerTest() {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }

    // Stores a highlight for alice as created and received at the same instant. The tests choose
    // that instant to put it inside or outside a summary's period or before a review's day.
    void capture(const std::string& content, const char* at) {
        NewHighlight h;
        h.content = content;
        h.createdAt = *parseInstant(at);
        h.receivedAt = h.createdAt;
        store_.insertHighlight("alice", h, {"2024-03-05", -1});
    }

    // The order of the members matters. The directory has to exist before the store opens its file
    // in it, and since members are destroyed in reverse it is removed only after the store is
    // gone.
    testing::TempDir dir_;
    SqliteStore store_{(dir_.path() / "jobs.db").string()};
    testing::FixedClock clock_{*parseInstant("2024-03-05T12:00:00Z")};
    ExtractiveSummarizer generator_;
    RecordingMailer mailer_;
    std::ostringstream log_;
    // Declared last because it is built from the members above. Tests move clock_ and set
    // mailer_.failures after this point and expect the runner to notice. The last of the three
    // settings is the base that the confirmation test looks for in front of its link.
    JobRunner runner_{store_, clock_, generator_, mailer_, {"me", 60'000, "http://lumiquill.test"}, log_};
};

TEST_F(JobRunnerTest, SummaryJobWritesTheSummaryCitingTheHighlightsOfItsDays) {
    capture("Ship the release on Friday. Tell the team about it.", "2024-03-04T09:00:00Z");
    // Dated three days before the scope starts, so it would show up as a second citation if the
    // job ignored the scope's bounds.
    capture("Outside the interval entirely.", "2024-03-01T09:00:00Z");
    // The scope's end is inclusive: midnight of the 5th less one millisecond is
    // 2024-03-04T23:59:59.999Z, so the scope covers exactly the 4th.
    const SummaryScope scope{"AUTO",
                             {},
                             *parseInstant("2024-03-04T00:00:00Z"),
                             *parseInstant("2024-03-05T00:00:00Z") - 1,
                             kManualSummary};
    const std::string id =
        store_.requestSummary("alice", scope, {"2024-03-05", -1}, clock_.now()).summary->id;
    ASSERT_TRUE(runner_.runNext());
    // One request queues one job, and a finished job is not handed out again.
    EXPECT_FALSE(runner_.runNext());
    const auto summary = store_.findSummary("alice", id);
    ASSERT_TRUE(summary->processed);
    EXPECT_FALSE(summary->content.title.empty());
    EXPECT_NE(summary->content.text.find("Ship the release"), std::string::npos) << summary->content.text;
    ASSERT_EQ(summary->content.highlights.size(), 1u);
    EXPECT_EQ(summary->content.highlights[0].content, "Ship the release on Friday. Tell the team about it.");
}

// The daily time is 11:00 and the clock stands at noon on the 5th, so the occurrence due is the
// 5th at 11:00 and its period reaches back to the 4th at 11:00. The highlight of 08:00 on the 5th
// lies inside it.
TEST_F(JobRunnerTest, ScheduledMailIsSentOnceWithTheSummaryOfItsPeriod) {
    capture("Water the plants every morning before work.", "2024-03-05T08:00:00Z");
    store_.saveNotificationSettings(
        "alice", {"alice@example.com", "DAILY", *parseInstant("2024-03-01T11:00:00Z"), true}, true,
        kSavedEarlier);
    EXPECT_EQ(scheduleDueMails(store_, clock_.now()), 1);
    // One second later the latest occurrence is still 11:00 on the 5th, which is already queued,
    // so nothing is added.
    EXPECT_EQ(scheduleDueMails(store_, clock_.now() + 1000), 0) << "the same occurrence";
    ASSERT_TRUE(runner_.runNext());
    EXPECT_FALSE(runner_.runNext());
    ASSERT_EQ(mailer_.sent.size(), 1u);
    EXPECT_EQ(mailer_.sent[0].to, "alice@example.com");
    EXPECT_NE(mailer_.sent[0].text.find("Water the plants"), std::string::npos) << mailer_.sent[0].text;
    const auto summaries = store_.summaries("alice", {0, std::nullopt, ""});
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(summaries[0].scope.source, kScheduledSummary);
    // The period runs from one occurrence up to, but not including, the next. With an inclusive
    // end that is 11:00 on the 4th to 10:59:59.999 on the 5th, so a highlight made at exactly
    // 11:00 belongs to the next mail alone.
    EXPECT_EQ(formatInstant(summaries[0].scope.startAt), "2024-03-04T11:00:00Z");
    EXPECT_EQ(formatInstant(summaries[0].scope.endAt), "2024-03-05T10:59:59.999Z");
}

// The day's review goes out once at the notification time, whatever the summaries' frequency, and
// holds the day's review as the API gives it.
TEST_F(JobRunnerTest, ReviewMailIsSentOnceADayAtTheNotificationTime) {
    // Written on the 4th, so it is too late for the 4th's review and early enough for the 5th's.
    // Both halves of the test rest on this date.
    capture("Water the plants every morning before work.", "2024-03-04T08:00:00Z");
    // The last value switches the summary e-mails off and the frequency is monthly, yet the review
    // mail goes out daily: it depends on reviewEmail and on the time of day in startAt.
    NotificationSettings settings{"alice@example.com", "MONTHLY", *parseInstant("2024-03-01T11:00:00Z"),
                                  false};
    settings.reviewEmail = true;
    store_.saveNotificationSettings("alice", settings, true, kSavedEarlier);
    // A minute before the 5th's time, the latest notification time that has passed is 11:00 on the
    // 4th, so that day's review is the one queued.
    clock_.set(*parseInstant("2024-03-05T10:59:00Z"));
    EXPECT_EQ(scheduleDueReviewMails(store_, clock_.now()), 1) << "the 4th's, missed, goes out late";
    // The job counts as run although it sends nothing. An empty review ends its job instead of
    // leaving it to be retried.
    ASSERT_TRUE(runner_.runNext());
    EXPECT_TRUE(mailer_.sent.empty()) << "the 4th's review is empty: nothing was written before that day";
    clock_.set(*parseInstant("2024-03-05T11:00:00Z"));
    EXPECT_EQ(scheduleDueReviewMails(store_, clock_.now()), 1);
    EXPECT_EQ(scheduleDueReviewMails(store_, clock_.now() + 1000), 0) << "the same day";
    ASSERT_TRUE(runner_.runNext());
    EXPECT_FALSE(runner_.runNext());
    ASSERT_EQ(mailer_.sent.size(), 1u);
    EXPECT_EQ(mailer_.sent[0].to, "alice@example.com");
    EXPECT_EQ(mailer_.sent[0].subject, "Your Lumiquill review for 2024-03-05");
    EXPECT_NE(mailer_.sent[0].text.find("> Water the plants"), std::string::npos) << mailer_.sent[0].text;
    EXPECT_EQ(store_.reviewChoice("alice", "2024-03-05").size(), 1u) << "the mail holds the stored review";

    settings.reviewEmail = false;
    store_.saveNotificationSettings("alice", settings, true, kSavedEarlier);
    // By noon on the 6th another notification time has passed, so the zero below can come only
    // from the switch and not from a day already served.
    clock_.set(*parseInstant("2024-03-06T12:00:00Z"));
    EXPECT_EQ(scheduleDueReviewMails(store_, clock_.now()), 0) << "switched off";
}

// Two instances behind one PostgreSQL both schedule and run jobs: the review goes out once.
TEST(ReviewMailTwoInstancesTest, SentOnceAcrossInstances) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // A database of its own keeps the jobs of other tests out of the count of mails.
    const std::string url = testing::sharedPostgresCluster().createDatabase();
    // The two stores share nothing but the database, so whatever keeps the mail from going out
    // twice has to happen there.
    PostgresStore first(url, 2);
    PostgresStore second(url, 2);
    NewHighlight h;
    h.content = "A passage from yesterday.";
    h.createdAt = *parseInstant("2024-03-04T08:00:00Z");
    first.insertHighlight("alice", h, {"2024-03-04", -1});
    NotificationSettings settings{"alice@example.com", "DAILY", *parseInstant("2024-03-01T11:00:00Z"), false};
    settings.reviewEmail = true;
    first.saveNotificationSettings("alice", settings, true, kSavedEarlier);
    testing::FixedClock clock{*parseInstant("2024-03-05T12:00:00Z")};
    ExtractiveSummarizer generator;
    RecordingMailer mailer;
    std::ostringstream log;
    JobRunner one{first, clock, generator, mailer, {"one", 60'000, "http://lumiquill.test"}, log};
    JobRunner two{second, clock, generator, mailer, {"two", 60'000, "http://lumiquill.test"}, log};
    // Both instances schedule the same day at the same time. Either may win, so the returned
    // counts are ignored and the number of mails sent decides the test.
    std::thread other([&] { scheduleDueReviewMails(second, clock.now()); });
    scheduleDueReviewMails(first, clock.now());
    // Scheduling has to be over before the loop below, or the loop could find the queue still
    // empty and stop too early.
    other.join();
    // The second runner is asked only when the first finds nothing, and the loop ends once neither
    // does. Jobs run on this thread alone, which matters because the recording mailer has no lock.
    while (one.runNext() || two.runNext()) {
    }
    ASSERT_EQ(mailer.sent.size(), 1u);
    EXPECT_NE(mailer.sent[0].text.find("> A passage from yesterday."), std::string::npos);
}

// Switching the e-mails on after the day's time does not make that occurrence a missed one: the
// schedule starts with the next occurrence after it was saved. Saving it unchanged keeps it running;
// changing its time starts it anew.
TEST_F(JobRunnerTest, ScheduleStartsWithItsNextOccurrenceAfterItWasSaved) {
    capture("Water the plants every morning before work.", "2024-03-05T08:00:00Z");
    const NotificationSettings daily{"alice@example.com", "DAILY", *parseInstant("2024-03-01T11:00:00Z"),
                                     true};
    // Switched on at noon, an hour after the day's time.
    store_.saveNotificationSettings("alice", daily, true, clock_.now());
    // Saved at 12:00 on the 5th, the schedule skips that day's 11:00. Its first occurrence is
    // 11:00 on the 6th, so the call one second before that still queues nothing.
    EXPECT_EQ(scheduleDueMails(store_, clock_.now()), 0) << "not sent at once";
    EXPECT_EQ(scheduleDueMails(store_, *parseInstant("2024-03-06T10:59:59Z")), 0);
    store_.saveNotificationSettings("alice", daily, true, *parseInstant("2024-03-06T10:00:00Z"));
    EXPECT_EQ(scheduleDueMails(store_, *parseInstant("2024-03-06T11:00:00Z")), 1)
        << "the next day's time; saving it unchanged meanwhile did not start it anew";
    // The scheduling calls were given their own instants, but the runner reads clock_, which still
    // stands on the 5th. It has to be moved to the time the job was queued.
    clock_.set(*parseInstant("2024-03-06T11:00:00Z"));
    ASSERT_TRUE(runner_.runNext());
    ASSERT_EQ(mailer_.sent.size(), 1u);

    // Off and on again after the day's time: again nothing until the next day's time.
    NotificationSettings off = daily;
    off.enabled = false;
    store_.saveNotificationSettings("alice", off, true, *parseInstant("2024-03-07T12:00:00Z"));
    // Switching on again starts the schedule anew at 12:00:01, so the 11:00 of the 7th counts as
    // past and the next occurrence would be on the 8th.
    store_.saveNotificationSettings("alice", daily, true, *parseInstant("2024-03-07T12:00:01Z"));
    EXPECT_EQ(scheduleDueMails(store_, *parseInstant("2024-03-07T12:00:02Z")), 0);
    // A time later today is the next occurrence, today.
    NotificationSettings later = daily;
    // Only the time of day matters here, since the start date stays on the 1st. 18:00 still lies
    // ahead of the save at 12:00:03, so the occurrence falls on the 7th itself.
    later.startAt = *parseInstant("2024-03-01T18:00:00Z");
    store_.saveNotificationSettings("alice", later, true, *parseInstant("2024-03-07T12:00:03Z"));
    EXPECT_EQ(scheduleDueMails(store_, *parseInstant("2024-03-07T17:59:59Z")), 0);
    EXPECT_EQ(scheduleDueMails(store_, *parseInstant("2024-03-07T18:00:00Z")), 1);
}

// A send that failed may still have been delivered: the retry carries the same Message-ID key, and
// its own link; the database keeps only the tokens' hashes, and a mailed link confirms the address.
TEST_F(JobRunnerTest, ConfirmationMailIsRetriedUnderOneKeyAndItsLinkConfirmsTheAddress) {
    // The false after the settings marks the address as unconfirmed. The summary e-mails are
    // enabled and their 11:00 has passed, so only the missing confirmation holds them back.
    store_.saveNotificationSettings(
        "alice", {"reader@example.com", "DAILY", *parseInstant("2024-03-05T11:00:00Z"), true}, false,
        kSavedEarlier);
    ASSERT_EQ(store_.requestEmailConfirmation("alice", "reader@example.com", clock_.now(), {}),
              ConfirmationRequestOutcome::Queued);
    EXPECT_EQ(scheduleDueMails(store_, clock_.now()), 0) << "no summary before the confirmation";
    mailer_.failures = 1;
    ASSERT_TRUE(runner_.runNext());
    // 30 seconds is the first back-off step. Without this move the second runNext would find no
    // job due.
    clock_.set(clock_.now() + 30'000);
    ASSERT_TRUE(runner_.runNext());
    ASSERT_EQ(mailer_.sent.size(), 1u);
    ASSERT_EQ(mailer_.attemptedKeys.size(), 2u);
    EXPECT_EQ(mailer_.attemptedKeys[0], mailer_.attemptedKeys[1]);
    EXPECT_EQ(mailer_.sent[0].to, "reader@example.com");

    const std::string& text = mailer_.sent[0].text;
    const std::string prefix = "http://lumiquill.test/notifications/confirm?token=";
    const auto at = text.find(prefix);
    ASSERT_NE(at, std::string::npos) << text;
    // The token is the 64 characters straight after the prefix. A change of its length has to be
    // followed here, or a cut token would be hashed.
    const std::string token = text.substr(at + prefix.size(), 64);
    // The token as mailed matches nothing in the store, and trying it does not use it up: its hash
    // is accepted right afterwards.
    EXPECT_EQ(store_.confirmEmail(token, clock_.now()), ConfirmOutcome::Unknown) << "stored hashed";
    EXPECT_EQ(store_.confirmEmail(tokenHash(token), clock_.now()), ConfirmOutcome::Confirmed);
    // The 11:00 occurrence that was held back is queued now. Confirming the address does not
    // restart the schedule, or the next one would be due a day later.
    EXPECT_EQ(scheduleDueMails(store_, clock_.now()), 1);
}

TEST_F(JobRunnerTest, FailingMailIsRetriedWithBackOffThenGivenUp) {
    store_.saveNotificationSettings(
        "alice", {"alice@example.com", "DAILY", *parseInstant("2024-03-05T11:00:00Z"), true}, true,
        kSavedEarlier);
    scheduleDueMails(store_, clock_.now());
    // More failures than the runner makes attempts, so no send can succeed.
    mailer_.failures = 100;
    ASSERT_TRUE(runner_.runNext());
    EXPECT_FALSE(runner_.runNext()) << "waits for its back-off";
    // With the first attempt at 12:00:00, the retries fall at 12:00:30, 12:02:30 and 12:12:30. The
    // clock moves by exactly each delay, so a longer back-off would fail the assertion.
    for (const UtcMillis delay : {30'000, 120'000, 600'000}) {
        clock_.set(clock_.now() + delay);
        ASSERT_TRUE(runner_.runNext()) << delay;
    }
    // A whole day is far beyond the longest delay, so a job still waiting would be found. The
    // scheduler is not called again, so the next day's mail cannot be mistaken for it.
    clock_.set(clock_.now() + 86'400'000);
    EXPECT_FALSE(runner_.runNext()) << "given up after four attempts";
    EXPECT_TRUE(mailer_.sent.empty());
    EXPECT_NE(log_.str().find("given up"), std::string::npos) << log_.str();
    // A mail's summary is stored only when its job completes, so a mail that was given up leaves
    // none behind.
    EXPECT_TRUE(store_.summaries("alice", {0, std::nullopt, ""}).empty());
}

} // namespace
} // namespace lumiquill::server
