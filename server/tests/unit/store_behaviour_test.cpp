// Behaviour every Store implementation must show. Each implementation adds a factory to the
// instantiation at the bottom.

#include "store_fixture.h"

#include <atomic>
#include <thread>

namespace lumiquill::server {
namespace {

using testing::TempDir;

NewHighlight capture(const std::string& content, UtcMillis createdAt, std::vector<Category> categories = {}) {
    NewHighlight h;
    h.content = content;
    h.createdAt = createdAt;
    h.source = "Book";
    h.comment = std::nullopt;
    h.tags = {"a", "b"};
    h.categories = std::move(categories);
    h.processed = true;
    h.receivedAt = createdAt;
    return h;
}

const DailyAllowance kUnlimited{"2024-03-05", -1};
constexpr UtcMillis kNoon = 1709640000000; // 2024-03-05T12:00:00Z

using StoreBehaviourTest = testing::StoreTest;

TEST_P(StoreBehaviourTest, StoredHighlightReadsBackUnchangedAndOnlyForItsOwner) {
    NewHighlight input = capture("Robert'); DROP TABLE highlights;-- \"quoted\" % _", kNoon,
                                 {{"DATA_AI", "technology"}, {"OUTCOMES", "productivity"}});
    input.comment = "ünïcödé 😀";
    input.source = std::nullopt;
    const InsertResult result = store_->insertHighlight("alice", input, kUnlimited);
    ASSERT_EQ(result.outcome, InsertOutcome::Created);
    const std::string id = result.highlight->id;
    EXPECT_EQ(id.size(), 36u);

    const auto found = store_->findHighlight("alice", id);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->content, input.content);
    EXPECT_EQ(found->createdAt, kNoon);
    EXPECT_EQ(found->source, std::nullopt);
    EXPECT_EQ(found->comment, input.comment);
    EXPECT_EQ(found->categories, (std::vector<std::string>{"DATA_AI", "OUTCOMES"}));
    EXPECT_EQ(found->tags, input.tags);
    EXPECT_TRUE(found->processed);

    EXPECT_FALSE(store_->findHighlight("bob", id));
    EXPECT_FALSE(store_->deleteHighlight("bob", id, kNoon));
    EXPECT_TRUE(store_->highlightsCreatedIn("bob", {kNoon - 1, kNoon + 1}).empty());
    EXPECT_EQ(store_->highlightTotals("bob").total, 0);
    EXPECT_EQ(store_->dailyUsage("bob", "2024-03-05").highlights, 0);
    EXPECT_TRUE(store_->findHighlight("alice", id)) << "bob's delete must not touch alice's highlight";
}

TEST_P(StoreBehaviourTest, ListsTheRangeNewestFirstWithHalfOpenBounds) {
    for (UtcMillis offset : {0, 2000, 1000, 5000}) {
        store_->insertHighlight("alice", capture("h" + std::to_string(offset), kNoon + offset), kUnlimited);
    }
    const auto listed = store_->highlightsCreatedIn("alice", {kNoon, kNoon + 5000});
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].content, "h2000");
    EXPECT_EQ(listed[1].content, "h1000");
    EXPECT_EQ(listed[2].content, "h0");
}

TEST_P(StoreBehaviourTest, RepeatedCaptureIsStoredAndCountedOnce) {
    const auto first = store_->insertHighlight("alice", capture("same", kNoon), kUnlimited);
    const auto again = store_->insertHighlight("alice", capture("same", kNoon), kUnlimited);
    EXPECT_EQ(again.outcome, InsertOutcome::AlreadyStored);
    EXPECT_EQ(again.highlight->id, first.highlight->id);
    NewHighlight otherSource = capture("same", kNoon);
    otherSource.source = std::nullopt;
    EXPECT_EQ(store_->insertHighlight("alice", otherSource, kUnlimited).outcome, InsertOutcome::Created);
    EXPECT_EQ(store_->insertHighlight("bob", capture("same", kNoon), kUnlimited).outcome,
              InsertOutcome::Created);
    EXPECT_EQ(store_->highlightTotals("alice").total, 2);
    EXPECT_EQ(store_->dailyUsage("alice", "2024-03-05").highlights, 2);
}

TEST_P(StoreBehaviourTest, DailyAllowanceStopsNewCapturesButNotRetries) {
    const DailyAllowance two{"2024-03-05", 2};
    EXPECT_EQ(store_->insertHighlight("alice", capture("one", kNoon), two).outcome, InsertOutcome::Created);
    EXPECT_EQ(store_->insertHighlight("alice", capture("two", kNoon), two).outcome, InsertOutcome::Created);
    EXPECT_EQ(store_->insertHighlight("alice", capture("three", kNoon), two).outcome,
              InsertOutcome::OverLimit);
    EXPECT_EQ(store_->insertHighlight("alice", capture("two", kNoon), two).outcome,
              InsertOutcome::AlreadyStored);
    EXPECT_EQ(store_->insertHighlight("alice", capture("three", kNoon), {"2024-03-06", 2}).outcome,
              InsertOutcome::Created);
    EXPECT_EQ(store_->insertHighlight("bob", capture("three", kNoon), two).outcome, InsertOutcome::Created);
    // Deleting does not give the allowance back.
    const auto listed = store_->highlightsCreatedIn("alice", {kNoon, kNoon + 1});
    ASSERT_TRUE(store_->deleteHighlight("alice", listed.front().id, kNoon));
    EXPECT_EQ(store_->insertHighlight("alice", capture("four", kNoon), two).outcome,
              InsertOutcome::OverLimit);
    EXPECT_EQ(store_->dailyUsage("alice", "2024-03-05").highlights, 2);
}

TEST_P(StoreBehaviourTest, ConcurrentIdenticalCapturesStoreOneHighlight) {
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([this] {
            store_->insertHighlight("alice", capture("race", kNoon), {"2024-03-05", 100});
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(store_->highlightTotals("alice").total, 1);
    EXPECT_EQ(store_->dailyUsage("alice", "2024-03-05").highlights, 1);
}

TEST_P(StoreBehaviourTest, ConcurrentIdenticalCapturesCountedOnDifferentDaysStoreOne) {
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([this, i] {
            store_->insertHighlight("alice", capture("race", kNoon),
                                    {i % 2 ? "2024-03-05" : "2024-03-06", 100});
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(store_->highlightTotals("alice").total, 1);
    EXPECT_EQ(store_->dailyUsage("alice", "2024-03-05").highlights +
                  store_->dailyUsage("alice", "2024-03-06").highlights,
              1);
}

TEST_P(StoreBehaviourTest, ConcurrentCapturesNeverExceedTheAllowance) {
    std::atomic<int> created = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([this, i, &created] {
            const auto result =
                store_->insertHighlight("alice", capture("c" + std::to_string(i), kNoon), {"2024-03-05", 3});
            created += result.outcome == InsertOutcome::Created ? 1 : 0;
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(created, 3);
    EXPECT_EQ(store_->highlightTotals("alice").total, 3);
    EXPECT_EQ(store_->dailyUsage("alice", "2024-03-05").highlights, 3);
}

TEST_P(StoreBehaviourTest, TotalsCountEachHighlightOncePerFamily) {
    store_->insertHighlight("alice",
                            capture("a", kNoon, {{"DATA_AI", "technology"}, {"CYBERSECURITY", "technology"}}),
                            kUnlimited);
    store_->insertHighlight(
        "alice", capture("b", kNoon, {{"OUTCOMES", "productivity"}, {"DATA_AI", "technology"}}), kUnlimited);
    store_->insertHighlight("alice", capture("c", kNoon, {{"MENTAL_HEALTH", "health"}}), kUnlimited);
    store_->insertHighlight("alice", capture("d", kNoon), kUnlimited);
    const FamilyTotals totals = store_->highlightTotals("alice");
    EXPECT_EQ(totals.total, 4);
    EXPECT_EQ(totals.perFamily.at("technology"), 2);
    EXPECT_EQ(totals.perFamily.at("productivity"), 1);
    EXPECT_EQ(totals.perFamily.count("business"), 0u);
}

TEST_P(StoreBehaviourTest, TextWithANulCharacterIsRefusedAndNothingIsStored) {
    // PostgreSQL text cannot hold U+0000; both stores refuse it alike instead of one cutting it short.
    const std::string nul("a\0b", 3);
    std::vector<NewHighlight> inputs(4, capture("fine", kNoon));
    inputs[0].content = nul;
    inputs[1].source = nul;
    inputs[2].comment = nul;
    inputs[3].tags = {"ok", nul};
    for (const auto& input : inputs) {
        EXPECT_THROW(store_->insertHighlight("alice", input, kUnlimited), StoreError);
    }
    EXPECT_EQ(store_->highlightTotals("alice").total, 0);
    EXPECT_EQ(store_->dailyUsage("alice", "2024-03-05").highlights, 0);
}

TEST_P(StoreBehaviourTest, NotificationSettingsAreReplacedWhole) {
    EXPECT_FALSE(store_->notificationSettings("alice"));
    store_->saveNotificationSettings("alice", {"a@example.com", "DAILY", kNoon, true}, false, kNoon);
    store_->saveNotificationSettings("alice", {"b@example.com", "WEEKLY", kNoon + 1000, false}, false, kNoon);
    const auto stored = store_->notificationSettings("alice");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->email, "b@example.com");
    EXPECT_EQ(stored->frequency, "WEEKLY");
    EXPECT_EQ(stored->startAt, kNoon + 1000);
    EXPECT_FALSE(stored->enabled);
    EXPECT_FALSE(store_->notificationSettings("bob"));
}

// An address other than the account's verified one is confirmed through a mailed single-use token;
// until then it has no schedule. Changing the address needs a new confirmation.
TEST_P(StoreBehaviourTest, NotificationAddressIsConfirmedOnceByItsTokenAndAgainAfterAChange) {
    const NotificationSettings other{"other@example.com", "DAILY", kNoon, true};
    EXPECT_FALSE(store_->saveNotificationSettings("alice", other, false, kNoon).emailConfirmed);
    EXPECT_TRUE(store_->enabledNotificationSchedules().empty()) << "no summaries to an unconfirmed address";

    const ConfirmationLimits limits{3'600'000, 2};
    EXPECT_EQ(store_->requestEmailConfirmation("alice", "stale@example.com", kNoon, limits),
              ConfirmationRequestOutcome::NotNeeded);
    ASSERT_EQ(store_->requestEmailConfirmation("alice", "other@example.com", kNoon, limits),
              ConfirmationRequestOutcome::Queued);
    EXPECT_EQ(store_->requestEmailConfirmation("alice", "other@example.com", kNoon + 1000, limits),
              ConfirmationRequestOutcome::RecentlyQueued);
    const auto job = store_->claimJob("me", kNoon, 60'000);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->kind, kConfirmationJob);
    EXPECT_FALSE(store_->emailConfirmation("bob", job->targetId)) << "scoped by user";
    const auto confirmation = store_->emailConfirmation("alice", job->targetId);
    ASSERT_TRUE(confirmation);
    EXPECT_EQ(confirmation->email, "other@example.com");
    store_->addConfirmationToken(*confirmation, "hash-1", kNoon + 10'000);
    store_->addConfirmationToken(*confirmation, "hash-expired", kNoon + 10);

    EXPECT_EQ(store_->confirmEmail("hash-expired", kNoon + 100), ConfirmOutcome::Unknown);
    EXPECT_EQ(store_->confirmEmail("no-such-hash", kNoon + 100), ConfirmOutcome::Unknown);
    EXPECT_EQ(store_->confirmEmail("hash-1", kNoon + 100), ConfirmOutcome::Confirmed);
    EXPECT_EQ(store_->confirmEmail("hash-1", kNoon + 200), ConfirmOutcome::Unknown) << "single use";
    EXPECT_TRUE(store_->notificationSettings("alice")->emailConfirmed);
    EXPECT_EQ(store_->enabledNotificationSchedules().size(), 1u);
    EXPECT_TRUE(
        store_->saveNotificationSettings("alice", {"other@example.com", "WEEKLY", kNoon, true}, false, kNoon)
            .emailConfirmed)
        << "other fields change, the address stays confirmed";

    // A new address: unconfirmed again, and the day's limit counts every mail of the user.
    EXPECT_FALSE(
        store_->saveNotificationSettings("alice", {"new@example.com", "DAILY", kNoon, true}, false, kNoon)
            .emailConfirmed);
    EXPECT_TRUE(store_->enabledNotificationSchedules().empty());
    ASSERT_EQ(store_->requestEmailConfirmation("alice", "new@example.com", kNoon + 1000, limits),
              ConfirmationRequestOutcome::Queued);
    store_->saveNotificationSettings("alice", {"third@example.com", "DAILY", kNoon, true}, false, kNoon);
    EXPECT_EQ(store_->requestEmailConfirmation("alice", "third@example.com", kNoon + 2000, limits),
              ConfirmationRequestOutcome::OverLimit);
    const auto newJob = store_->claimJob("me", kNoon + 2000, 60'000);
    ASSERT_TRUE(newJob);
    store_->addConfirmationToken(*store_->emailConfirmation("alice", newJob->targetId), "hash-new",
                                 kNoon + 10'000);
    EXPECT_EQ(store_->confirmEmail("hash-new", kNoon + 3000), ConfirmOutcome::Stale)
        << "the link of an address no longer in the settings confirms nothing";
    EXPECT_FALSE(store_->notificationSettings("alice")->emailConfirmed);

    // The account's verified address needs no mail.
    EXPECT_TRUE(
        store_->saveNotificationSettings("bob", {"bob@example.com", "DAILY", kNoon, true}, true, kNoon)
            .emailConfirmed);
    EXPECT_EQ(store_->requestEmailConfirmation("bob", "bob@example.com", kNoon, limits),
              ConfirmationRequestOutcome::NotNeeded);
}

// One confirmation mail an hour per address, whichever users ask for it (the address
// compared without regard to case), and deleting the account that asked does not renew it.
TEST_P(StoreBehaviourTest, ConfirmationMailsAreCountedPerAddressAcrossUsers) {
    for (const char* user : {"alice", "bob", "carol"}) {
        store_->saveNotificationSettings(user, {"stranger@example.com", "DAILY", kNoon, true}, false, kNoon);
    }
    store_->saveNotificationSettings("dave", {"Stranger@Example.COM", "DAILY", kNoon, true}, false, kNoon);
    EXPECT_EQ(store_->requestEmailConfirmation("alice", "stranger@example.com", kNoon, {}),
              ConfirmationRequestOutcome::Queued);
    EXPECT_EQ(store_->requestEmailConfirmation("bob", "stranger@example.com", kNoon + 1000, {}),
              ConfirmationRequestOutcome::RecentlyQueued);
    EXPECT_EQ(store_->requestEmailConfirmation("dave", "Stranger@Example.COM", kNoon + 2000, {}),
              ConfirmationRequestOutcome::RecentlyQueued);
    store_->deleteAccount("alice", "2024-03-05");
    EXPECT_EQ(store_->requestEmailConfirmation("carol", "stranger@example.com", kNoon + 3000, {}),
              ConfirmationRequestOutcome::RecentlyQueued)
        << "deleting the account that asked does not renew the address's hour";
    EXPECT_EQ(store_->requestEmailConfirmation("bob", "stranger@example.com", kNoon + 3'600'000, {}),
              ConfirmationRequestOutcome::Queued)
        << "an hour later";
    int confirmationJobs = 0;
    while (const auto job = store_->claimJob("me", kNoon + 3'600'000, 60'000)) {
        confirmationJobs += job->kind == kConfirmationJob ? 1 : 0;
    }
    EXPECT_EQ(confirmationJobs, 1) << "alice's went with her account; bob's is the one left";
}

TEST_P(StoreBehaviourTest, DeletingAnAccountRemovesOnlyThatUsersRecords) {
    for (const char* user : {"alice", "bob"}) {
        store_->insertHighlight(user, capture("x", kNoon, {{"DATA_AI", "technology"}}), kUnlimited);
        store_->saveNotificationSettings(user, {"a@example.com", "DAILY", kNoon, true}, false, kNoon);
        store_->addSupportMessage(user, SupportKind::Feedback, R"({"title":"t","description":"d"})", kNoon);
    }
    store_->deleteAccount("alice", "2024-03-05");
    EXPECT_EQ(store_->highlightTotals("alice").total, 0);
    EXPECT_TRUE(store_->highlightTotals("alice").perFamily.empty());
    EXPECT_FALSE(store_->notificationSettings("alice"));
    EXPECT_EQ(store_->dailyUsage("alice", "2024-03-05").highlights, 1) << "the day's usage stays counted";
    store_->deleteAccount("alice", "2024-03-06");
    EXPECT_EQ(store_->dailyUsage("alice", "2024-03-05").highlights, 0) << "earlier days go";
    EXPECT_EQ(store_->highlightTotals("bob").total, 1);
    EXPECT_TRUE(store_->notificationSettings("bob"));
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreBehaviourTest, testing::bothStores(), testing::storeName);

TEST(SqliteStoreTest, ReopeningKeepsDataAndSchemaVersion) {
    TempDir dir;
    const std::string path = (dir.path() / "store.db").string();
    std::string id;
    {
        SqliteStore store(path);
        id = store.insertHighlight("alice", capture("kept", kNoon), kUnlimited).highlight->id;
    }
    SqliteStore reopened(path);
    EXPECT_EQ(reopened.schemaVersion(), 8);
    EXPECT_TRUE(reopened.findHighlight("alice", id));
}

// A second store on the same file would change highlights the first cannot see, behind the answers it
// keeps: it is refused while the first is open.
TEST(SqliteStoreTest, OneStoreAtATimeOnAFile) {
    TempDir dir;
    const std::string path = (dir.path() / "store.db").string();
    {
        SqliteStore store(path);
        EXPECT_THROW(SqliteStore{path}, StoreError);
    }
    EXPECT_NO_THROW(SqliteStore{path});
}

// The version moves with every committed change of the user's highlights, and only then.
TEST(SqliteStoreTest, HighlightsVersionMovesWithChanges) {
    TempDir dir;
    SqliteStore store((dir.path() / "store.db").string());
    auto version = [&] { return store.highlightsVersion("alice").value(); };
    std::uint64_t last = version();
    auto moved = [&] {
        const std::uint64_t now = version();
        return std::exchange(last, now) != now;
    };
    const std::string id = store.insertHighlight("alice", capture("one", kNoon), kUnlimited).highlight->id;
    EXPECT_TRUE(moved()) << "insert";
    store.insertHighlight("alice", capture("one", kNoon), kUnlimited);
    EXPECT_FALSE(moved()) << "a retried capture changes nothing";
    store.insertHighlight("alice", capture("two", kNoon), DailyAllowance{"2024-03-05", 0});
    EXPECT_FALSE(moved()) << "over the allowance";
    EXPECT_FALSE(store.deleteHighlight("alice", "no-such-id", kNoon));
    EXPECT_FALSE(moved()) << "deleting nothing";
    EXPECT_TRUE(store.deleteHighlight("alice", id, kNoon));
    EXPECT_TRUE(moved()) << "delete";
    store.deleteAccount("alice", "2024-03-05");
    EXPECT_TRUE(moved()) << "account deleted";
}

TEST(SqliteStoreTest, UnusablePathIsAStoreError) {
    EXPECT_THROW(SqliteStore("/nonexistent-folder/x/store.db"), StoreError);
}

TEST(PostgresStoreTest, ServersStartingTogetherMigrateOnceAndShareTheData) {
    const std::string url = testing::sharedPostgresCluster().createDatabase();
    std::vector<std::unique_ptr<PostgresStore>> stores(4);
    std::vector<std::thread> threads;
    for (auto& store : stores) {
        threads.emplace_back([&store, &url] { store = std::make_unique<PostgresStore>(url, 1); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    const std::string id =
        stores[0]->insertHighlight("alice", capture("kept", kNoon), kUnlimited).highlight->id;
    stores.clear();
    PostgresStore reopened(url);
    EXPECT_EQ(reopened.schemaVersion(), 8);
    EXPECT_TRUE(reopened.findHighlight("alice", id));
}

TEST(PostgresStoreTest, ConnectionFailuresAreStoreErrorsWithoutThePassword) {
    for (const std::string url :
         {"postgresql://alice:s3cret-pw@127.0.0.1:1/db?connect_timeout=5",
          "postgresql://alice:s3cret-pw@[::1/db", "host=127.0.0.1 port=1 password=s3cret-pw"}) {
        try {
            PostgresStore store(url);
            ADD_FAILURE() << "connected to " << url;
        } catch (const StoreError& error) {
            EXPECT_EQ(std::string(error.what()).find("s3cret-pw"), std::string::npos) << error.what();
        }
    }
}

} // namespace
} // namespace lumiquill::server
