// The Daily Review's store methods on both stores: who is a candidate, one choice per day however
// many ask, answers and their order, the favourite flag in reads and search, and account deletion.

#include "store/daily_review.h"
#include "store_fixture.h"

#include <algorithm>
#include <thread>

namespace lumiquill::server {
namespace {

constexpr UtcMillis kNoon = 1709640000000; // 2024-03-05T12:00:00Z
constexpr UtcMillis kDay = 86'400'000;
const DailyAllowance kUnlimited{"2024-03-05", -1};
// The start works out as midnight UTC of the named date: five days after noon on 5 March is noon
// on 10 March, less twelve hours is 2024-03-10T00:00:00Z. Highlights added at kNoon are therefore
// older than the review day.
const ReviewDay kReviewDay{"2024-03-10", kNoon + 5 * kDay - 12 * 3'600'000};

// Fields not set here keep their defaults. The received time equals the created one, so both lie
// on the same side of a day's start.
NewHighlight passage(const std::string& content, UtcMillis createdAt, const std::string& source) {
    NewHighlight h;
    h.content = content;
    h.createdAt = createdAt;
    h.source = source;
    h.receivedAt = createdAt;
    return h;
}

class ReviewStoreTest : public testing::StoreTest {
protected:
    // The insert must yield a highlight, because the result is dereferenced at once. The id comes
    // from the store, so a test has to keep the returned value to refer to the highlight later.
    std::string add(const std::string& content, UtcMillis createdAt = kNoon,
                    const std::string& user = "alice") {
        return store_->insertHighlight(user, passage(content, createdAt, "Book"), kUnlimited).highlight->id;
    }

    // The ids are sorted so that a comparison does not depend on the order in which a store lists
    // its candidates.
    std::vector<std::string> candidateIds(const std::string& user = "alice") {
        std::vector<std::string> ids;
        for (const ReviewCandidate& c : store_->reviewCandidates(user, kReviewDay.start)) {
            ids.push_back(c.id);
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

TEST_P(ReviewStoreTest, CandidatesAreCreatedBeforeTheDayAndNeverDiscarded) {
    const std::string kept = add("kept");
    const std::string discarded = add("discarded");
    // This one is created exactly at the day's start, which already lies outside: the bound is
    // exclusive.
    add("created on the day itself", kReviewDay.start);
    add("bob's", kNoon, "bob");
    ASSERT_TRUE(store_->answerReview("alice", discarded, kReviewDay.date, ReviewAction::Discard));
    EXPECT_EQ(candidateIds(), std::vector<std::string>{kept});
    EXPECT_TRUE(store_->findHighlight("alice", discarded)) << "a discarded highlight stays in the library";

    // Later begins with 14 days and the repeat stretches that by half to 21, so 10 March becomes
    // 31 March with a repeat count of 2. The last shown day stays empty, because an answer alone
    // does not mark a highlight as shown.
    ASSERT_TRUE(store_->answerReview("alice", kept, kReviewDay.date, ReviewAction::Later));
    ASSERT_TRUE(store_->answerReview("alice", kept, kReviewDay.date, ReviewAction::Later));
    const auto candidates = store_->reviewCandidates("alice", kReviewDay.start);
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates[0].state, (ReviewState{ReviewAnswer::Later, 2, std::nullopt, "2024-03-31", false}));
    // An unknown id and another user's id both give false, so the result does not tell a caller
    // which of the two it was.
    EXPECT_FALSE(store_->answerReview("alice", "no-such-id", kReviewDay.date, ReviewAction::Soon));
    EXPECT_FALSE(store_->answerReview("bob", kept, kReviewDay.date, ReviewAction::Soon)) << "not bob's";
}

TEST_P(ReviewStoreTest, TheFirstChoiceOfADayIsKeptAndMarkedShown) {
    const std::string a = add("a");
    const std::string b = add("b");
    // An empty choice must not claim the day, or the next call would get the empty list back
    // instead of storing its own.
    EXPECT_TRUE(store_->storeReviewChoice("alice", kReviewDay.date, {}).empty()) << "nothing to store";
    // b stands before a, against the order of insertion, so a store that returned the ids by
    // creation would fail here.
    EXPECT_EQ(store_->storeReviewChoice("alice", kReviewDay.date, {b, a}), (std::vector<std::string>{b, a}));
    // This caller proposes {a} and receives {b, a}: whoever stores a choice must go on with the
    // returned ids, not with the ones passed in.
    EXPECT_EQ(store_->storeReviewChoice("alice", kReviewDay.date, {a}), (std::vector<std::string>{b, a}));
    EXPECT_EQ(store_->reviewChoice("alice", kReviewDay.date), (std::vector<std::string>{b, a}));
    EXPECT_TRUE(store_->reviewChoice("alice", "2024-03-11").empty());
    EXPECT_TRUE(store_->reviewChoice("bob", kReviewDay.date).empty());
    for (const ReviewCandidate& c : store_->reviewCandidates("alice", kReviewDay.start)) {
        EXPECT_EQ(c.state.lastShownDay, kReviewDay.date);
    }
}

TEST_P(ReviewStoreTest, AnswersToTheDaysReviewAreDoneInTheirOrder) {
    const std::string a = add("a");
    const std::string b = add("b");
    const std::string outside = add("not in the review");
    store_->storeReviewChoice("alice", kReviewDay.date, {a, b});
    // Favourite already counts as b's answer, and the later Soon does not move b behind a. The
    // result is {b, a}, the reverse of the choice's own order. The highlight outside the choice
    // can be answered too, but is not listed as done.
    for (const auto& [id, action] :
         {std::pair{b, ReviewAction::Favourite}, std::pair{outside, ReviewAction::Soon},
          std::pair{a, ReviewAction::Eventually}, std::pair{b, ReviewAction::Soon}}) {
        ASSERT_TRUE(store_->answerReview("alice", id, kReviewDay.date, action));
    }
    EXPECT_EQ(store_->reviewDone("alice", kReviewDay.date), (std::vector<std::string>{b, a}));
    EXPECT_TRUE(store_->reviewDone("alice", "2024-03-11").empty());
}

TEST_P(ReviewStoreTest, FavouriteFlagIsReadAndSearched) {
    const std::string a = add("deep focus");
    const std::string b = add("deep water");
    ASSERT_TRUE(store_->answerReview("alice", a, kReviewDay.date, ReviewAction::Favourite));
    EXPECT_TRUE(store_->findHighlight("alice", a)->favourite);
    EXPECT_FALSE(store_->findHighlight("alice", b)->favourite);
    // Each hit's flag is compared with a being the one favourite, so after the flag is removed
    // this helper fits only queries that should find nothing, as in the last call.
    const auto found = [&](const std::string& text) {
        std::vector<std::string> ids;
        for (const SearchHit& hit :
             store_->searchHighlights("alice", parseSearchQuery(text), std::nullopt, 10)) {
            ids.push_back(hit.highlight.id);
            EXPECT_EQ(hit.highlight.favourite, hit.highlight.id == a);
        }
        return ids;
    };
    // "deep" matches both highlights, so in the combined queries the flag alone decides which one
    // is left.
    EXPECT_EQ(found("is:favourite"), std::vector<std::string>{a});
    EXPECT_EQ(found("deep is:favourite"), std::vector<std::string>{a});
    EXPECT_EQ(found("deep -is:favourite"), std::vector<std::string>{b});
    ASSERT_TRUE(store_->answerReview("alice", a, kReviewDay.date, ReviewAction::Unfavourite));
    EXPECT_TRUE(found("is:favourite").empty());
}

TEST_P(ReviewStoreTest, AccountDeletionTakesTheReviewState) {
    const std::string a = add("a");
    const std::string bobs = add("b", kNoon, "bob");
    // Both users get the same kind of state, so that bob's can show that the deletion stops at one
    // account.
    for (const auto& [user, id] : {std::pair<std::string, std::string>{"alice", a}, {"bob", bobs}}) {
        store_->storeReviewChoice(user, kReviewDay.date, {id});
        store_->answerReview(user, id, kReviewDay.date, ReviewAction::Soon);
    }
    store_->deleteAccount("alice", kReviewDay.date);
    EXPECT_TRUE(store_->reviewChoice("alice", kReviewDay.date).empty());
    EXPECT_TRUE(store_->reviewDone("alice", kReviewDay.date).empty());
    EXPECT_TRUE(store_->reviewStates("alice").empty());
    EXPECT_EQ(store_->reviewDone("bob", kReviewDay.date), std::vector<std::string>{bobs});
    EXPECT_EQ(store_->reviewStates("bob").size(), 1u);
}

TEST_P(ReviewStoreTest, ReviewSettingsDefaultAndStayUnlessSaved) {
    // The two review fields are left unset, and the store answers with its defaults.
    NotificationSettings settings{"a@example.com", "DAILY", kNoon, true};
    auto saved = store_->saveNotificationSettings("alice", settings, false, kNoon);
    EXPECT_EQ(saved.reviewSize, 5);
    EXPECT_EQ(saved.reviewEmail, false);
    settings.reviewSize = 12;
    settings.reviewEmail = true;
    store_->saveNotificationSettings("alice", settings, false, kNoon);
    // An unset field means that the stored value stays, not that the default returns: 12 and true
    // outlive this save.
    settings.reviewSize.reset();
    settings.reviewEmail.reset();
    saved = store_->saveNotificationSettings("alice", settings, false, kNoon);
    EXPECT_EQ(saved.reviewSize, 12);
    EXPECT_EQ(saved.reviewEmail, true);
    EXPECT_EQ(store_->notificationSettings("alice")->reviewSize, 12);
}

// Each TEST_P above runs once for every store that bothStores() gives, so the expectations have to
// hold for all of them alike.
INSTANTIATE_TEST_SUITE_P(Stores, ReviewStoreTest, testing::bothStores(), testing::storeName);

// Two instances behind one database asking for the day's review at once store one choice and both
// answer it; later requests give the same ids in the same order.
TEST(ReviewTwoInstancesTest, OneChoicePerDayAcrossInstances) {
    const std::string url = testing::sharedPostgresCluster().createDatabase();
    PostgresStore first(url, 2);
    PostgresStore second(url, 2);
    for (int i = 0; i < 30; ++i) {
        first.insertHighlight("alice",
                              passage("passage " + std::to_string(i), kNoon, "Book " + std::to_string(i % 3)),
                              kUnlimited);
    }
    // Each thread writes only to its own slot, and the slots are read after the joins, so no lock
    // is needed.
    std::vector<std::string> seen[8];
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            // Even threads use the first instance and odd ones the second, four each, so calls
            // compete within an instance as well as across the two.
            Store& store = i % 2 == 0 ? static_cast<Store&>(first) : second;
            for (const StoredHighlight& h : dailyReview(store, "alice", kReviewDay, 5).highlights) {
                seen[i].push_back(h.id);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // The size is checked first because eight empty lists would also equal each other, and because
    // seen[0][0] is used further down.
    ASSERT_EQ(seen[0].size(), 5u);
    for (const auto& ids : seen) {
        EXPECT_EQ(ids, seen[0]);
    }
    // A highlight discarded meanwhile would change a fresh choice; the stored one stays.
    second.answerReview("alice", seen[0][0], kReviewDay.date, ReviewAction::Discard);
    std::vector<std::string> later;
    for (const StoredHighlight& h : dailyReview(first, "alice", kReviewDay, 5).highlights) {
        later.push_back(h.id);
    }
    EXPECT_EQ(later, seen[0]);
}

} // namespace
} // namespace lumiquill::server
