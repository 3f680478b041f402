// The change feed on both stores: captures, edits, imports, favourites and deletions in the order they
// committed, each highlight once in its latest state, pages that miss nothing however the walk is cut,
// deletions remembered 90 days and then the walk begun again, users apart, the account's deletion, the
// upgrade from schema 7, and one user's concurrent writes against a walk in progress.

#include "store/pg_connection.h"
#include "store/sqlite_connection.h"
#include "store_fixture.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

namespace lumiquill::server {
namespace {

constexpr UtcMillis kNoon = 1709640000000; // 2024-03-05T12:00:00Z
constexpr UtcMillis kDay = 86'400'000;
const DailyAllowance kUnlimited{"2024-03-05", -1};

NewHighlight capture(const std::string& content) {
    NewHighlight h;
    h.content = content;
    h.createdAt = kNoon;
    h.source = "Book";
    h.tags = {"a"};
    h.processed = true;
    h.receivedAt = kNoon;
    return h;
}

ImportedHighlight imported(const std::string& content, TextSpan span) {
    ImportedHighlight h;
    h.content = content;
    h.title = "Deep Work";
    h.author = "Cal Newport";
    h.createdAt = kNoon;
    h.span = span;
    return h;
}

// The ids of a page's changes, a deleted one as "-id".
std::vector<std::string> idsOf(const ChangePage& page) {
    std::vector<std::string> ids;
    for (const HighlightChange& change : page.changes) {
        ids.push_back(change.highlight ? change.id : "-" + change.id);
    }
    return ids;
}

bool operator==(const ChangePosition& a, const ChangePosition& b) {
    return a.seq == b.seq && a.id == b.id && a.since == b.since;
}

class ChangeStoreTest : public testing::StoreTest {
protected:
    std::string add(const std::string& content, const std::string& user = "alice") {
        return store_->insertHighlight(user, capture(content), kUnlimited).highlight->id;
    }
    void importAll(const std::vector<ImportedHighlight>& highlights, const std::string& user = "alice") {
        auto session = store_->beginImport(user, kUnlimited, kNoon);
        for (const auto& highlight : highlights) {
            session->add(highlight);
        }
        session->commit();
    }
    std::string idWithContent(const std::string& content, const std::string& user = "alice") {
        for (const StoredHighlight& h : store_->highlightsPage(user, std::nullopt, 1000)) {
            if (h.content == content) {
                return h.id;
            }
        }
        ADD_FAILURE() << "no highlight " << content;
        return {};
    }
    ChangePage changes(const std::optional<ChangePosition>& after, int limit = 1000,
                       const std::string& user = "alice") {
        return store_->highlightChanges(user, after, limit);
    }
    // Where a walk from nothing stands before the user has written anything.
    ChangePosition beginning(const std::string& user = "alice") {
        const ChangePage page = changes(std::nullopt, 1000, user);
        EXPECT_TRUE(page.changes.empty());
        return page.next;
    }
};

TEST_P(ChangeStoreTest, EveryKindOfWriteInCommitOrderEachHighlightOnceAsItIsNow) {
    const ChangePosition start = beginning();
    const std::string a = add("A");
    const std::string b = add("B");
    importAll({imported("Clarity about what matters.", {10, 12}), imported("Deep work is rare.", {20, 22})});
    const std::string c = idWithContent("Clarity about what matters.");
    const std::string d = idWithContent("Deep work is rare.");
    ASSERT_TRUE(store_->updateHighlight("alice", a, {.content = "A, edited"}));
    ASSERT_TRUE(store_->updateHighlight("alice", a, {.comment = "twice"}));
    ASSERT_TRUE(store_->answerReview("alice", b, "2024-03-05", ReviewAction::Favourite));
    ASSERT_TRUE(store_->deleteHighlight("alice", c, kNoon));

    const ChangePage page = changes(start);
    ASSERT_FALSE(page.expired);
    EXPECT_EQ(idsOf(page), (std::vector<std::string>{d, a, b, "-" + c}));
    EXPECT_FALSE(page.more);
    EXPECT_EQ(page.changes[1].highlight->content, "A, edited");
    EXPECT_EQ(page.changes[1].highlight->comment, "twice");
    EXPECT_TRUE(page.changes[2].highlight->favourite);
    EXPECT_EQ(page.changes[0].highlight->bookTitle, "Deep Work");
    EXPECT_EQ(page.next.id, c) << "the walk stands at its last change";

    // A re-highlight that extends the imported passage updates it: it comes again, as it is now.
    importAll({imported("Deep work is rare. Deep work is valuable.", {20, 25})});
    const ChangePage extended = changes(page.next);
    EXPECT_EQ(idsOf(extended), std::vector<std::string>{d});
    EXPECT_EQ(extended.changes[0].highlight->content, "Deep work is rare. Deep work is valuable.");

    // Writes that change nothing are no change: a retried capture, a capture over the allowance, what
    // names no highlight of the user's, a review answer that leaves the highlight as it is, and an
    // import of passages stored already.
    store_->insertHighlight("alice", capture("B"), kUnlimited);
    store_->insertHighlight("alice", capture("over"), {"2024-03-05", 0});
    EXPECT_FALSE(store_->deleteHighlight("alice", c, kNoon));
    EXPECT_FALSE(store_->deleteHighlight("bob", a, kNoon));
    EXPECT_FALSE(store_->updateHighlight("alice", c, {.comment = "gone"}));
    EXPECT_FALSE(store_->answerReview("alice", c, "2024-03-05", ReviewAction::Favourite));
    ASSERT_TRUE(store_->answerReview("alice", a, "2024-03-05", ReviewAction::Later));
    importAll({imported("Deep work is rare.", {20, 22})});
    const ChangePage none = changes(extended.next);
    EXPECT_TRUE(none.changes.empty()) << ::testing::PrintToString(idsOf(none));
    EXPECT_FALSE(none.more);
    EXPECT_TRUE(none.next == extended.next) << "an empty page leaves the walk where it was";
}

// A walk from nothing gets the highlights kept, and none of the deletions before it began; those after
// come as they happen.
TEST_P(ChangeStoreTest, AWalkFromNothingGetsWhatIsKeptThenWhatHappens) {
    const std::string a = add("A");
    const std::string b = add("B");
    ASSERT_TRUE(store_->deleteHighlight("alice", a, kNoon));
    const ChangePage first = changes(std::nullopt);
    EXPECT_EQ(idsOf(first), std::vector<std::string>{b});
    ASSERT_TRUE(store_->deleteHighlight("alice", b, kNoon));
    const std::string c = add("C");
    EXPECT_EQ(idsOf(changes(first.next)), (std::vector<std::string>{"-" + b, c}));
}

TEST_P(ChangeStoreTest, PagesOfAnyLimitWalkEveryChangeOnceEvenInsideAnImport) {
    const ChangePosition start = beginning();
    add("one");
    add("two");
    std::vector<ImportedHighlight> book;
    for (int i = 0; i < 5; ++i) {
        book.push_back(imported("Passage number " + std::to_string(i) + ".", {i * 10, i * 10 + 2}));
    }
    importAll(book); // five rows of one write
    add("three");
    ASSERT_TRUE(store_->deleteHighlight("alice", idWithContent("Passage number 2."), kNoon));
    const std::vector<std::string> whole = idsOf(changes(start));
    ASSERT_EQ(whole.size(), 8u);

    for (const int limit : {1, 2, 3, 7, 8}) {
        SCOPED_TRACE(limit);
        std::vector<std::string> walked;
        ChangePosition at = start;
        for (;;) {
            const ChangePage page = changes(at, limit);
            ASSERT_FALSE(page.expired);
            ASSERT_LE(page.changes.size(), static_cast<std::size_t>(limit));
            const std::vector<std::string> ids = idsOf(page);
            EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size()) << "each id once";
            walked.insert(walked.end(), ids.begin(), ids.end());
            at = page.next;
            if (!page.more) {
                break;
            }
            ASSERT_EQ(page.changes.size(), static_cast<std::size_t>(limit))
                << "a page short of the limit ends";
        }
        EXPECT_EQ(walked, whole);
        const ChangePage after = changes(at, limit);
        EXPECT_TRUE(after.changes.empty());
        EXPECT_FALSE(after.more);
    }

    // A highlight changed after the walk passed it comes again, at its new place; one ahead of the walk
    // comes once, as it is then.
    const ChangePage first = changes(start, 2);
    ASSERT_TRUE(store_->updateHighlight("alice", first.changes[0].id, {.comment = "passed"}));
    const std::string ahead = whole[4];
    ASSERT_TRUE(store_->updateHighlight("alice", ahead, {.comment = "ahead"}));
    std::vector<std::string> rest;
    for (ChangePosition at = first.next;;) {
        const ChangePage page = changes(at, 2);
        for (const HighlightChange& change : page.changes) {
            rest.push_back(change.id);
            if (change.id == ahead) {
                EXPECT_EQ(change.highlight->comment, "ahead");
            }
        }
        at = page.next;
        if (!page.more) {
            break;
        }
    }
    EXPECT_EQ(std::count(rest.begin(), rest.end(), ahead), 1);
    ASSERT_GE(rest.size(), 2u);
    EXPECT_EQ(rest[rest.size() - 2], first.changes[0].id);
    EXPECT_EQ(rest.back(), ahead);
}

TEST_P(ChangeStoreTest, DeletionsAreRememberedNinetyDaysThenAWalkBehindThemBeginsAgain) {
    const ChangePosition start = beginning();
    const std::string a = add("A");
    const std::string b = add("B");
    const std::string c = add("C");
    ASSERT_TRUE(store_->deleteHighlight("alice", a, kNoon));
    const ChangePage afterA = changes(start);
    EXPECT_EQ(idsOf(afterA), (std::vector<std::string>{b, c, "-" + a}));

    ASSERT_TRUE(store_->deleteHighlight("alice", b, kNoon + 89 * kDay));
    EXPECT_EQ(idsOf(changes(start)), (std::vector<std::string>{c, "-" + a, "-" + b}))
        << "89 days on, the first deletion is still remembered";

    ASSERT_TRUE(store_->deleteHighlight("alice", c, kNoon + 91 * kDay));
    EXPECT_TRUE(changes(start).expired) << "the walk had not seen the deletion forgotten";
    EXPECT_TRUE(changes(start, 1).expired);
    const ChangePage fromA = changes(afterA.next);
    ASSERT_FALSE(fromA.expired) << "this walk had seen it";
    EXPECT_EQ(idsOf(fromA), (std::vector<std::string>{"-" + b, "-" + c}));

    const ChangePage again = changes(std::nullopt);
    ASSERT_FALSE(again.expired);
    EXPECT_TRUE(again.changes.empty());
    const std::string d = add("D");
    EXPECT_EQ(idsOf(changes(again.next)), std::vector<std::string>{d});
}

// A walk from nothing that began after some deletions were forgotten goes on, however many pages it
// takes, until a deletion after its beginning is forgotten.
TEST_P(ChangeStoreTest, AWalkBegunAfterAForgettingGoesOnUntilTheNext) {
    const std::string a = add("A");
    const std::string b = add("B");
    const std::string c = add("C");
    ASSERT_TRUE(store_->deleteHighlight("alice", add("gone"), kNoon));
    ASSERT_TRUE(store_->deleteHighlight("alice", add("gone too"), kNoon + 91 * kDay));
    const ChangePage first = changes(std::nullopt, 1);
    EXPECT_EQ(idsOf(first), std::vector<std::string>{a});
    const ChangePage second = changes(first.next, 1);
    ASSERT_FALSE(second.expired) << "the forgotten deletion is older than the walk";
    EXPECT_EQ(idsOf(second), std::vector<std::string>{b});
    ASSERT_TRUE(store_->deleteHighlight("alice", b, kNoon + 182 * kDay)); // forgets the second one
    EXPECT_FALSE(changes(second.next, 1).expired) << "forgotten, but older than the walk";
    ASSERT_TRUE(store_->deleteHighlight("alice", c, kNoon + 273 * kDay)); // forgets b's, which it needs
    EXPECT_TRUE(changes(second.next, 1).expired);
}

TEST_P(ChangeStoreTest, OtherUsersWritesNeverReachAUsersFeed) {
    const ChangePosition start = beginning();
    const std::string mine = add("mine");
    const ChangePage page = changes(start);
    ASSERT_EQ(idsOf(page), std::vector<std::string>{mine});

    const ChangePosition bobStart = beginning("bob");
    const std::string theirs = add("theirs", "bob");
    ASSERT_TRUE(store_->updateHighlight("bob", theirs, {.comment = "x"}));
    ASSERT_TRUE(store_->answerReview("bob", theirs, "2024-03-05", ReviewAction::Favourite));
    importAll({imported("Bob's passage.", {1, 2})}, "bob");
    ASSERT_TRUE(store_->deleteHighlight("bob", theirs, kNoon));
    ASSERT_TRUE(store_->deleteHighlight("bob", add("late", "bob"), kNoon + 200 * kDay));

    const ChangePage still = changes(page.next);
    ASSERT_FALSE(still.expired) << "bob's forgetting is not alice's";
    EXPECT_TRUE(still.changes.empty());
    EXPECT_TRUE(still.next == page.next);
    EXPECT_EQ(idsOf(changes(std::nullopt)), std::vector<std::string>{mine});
    for (const std::string& id : idsOf(changes(bobStart, 1000, "bob"))) {
        EXPECT_NE(id, mine);
    }

    store_->deleteAccount("bob", "2024-03-05");
    EXPECT_FALSE(changes(page.next).expired);
    EXPECT_TRUE(changes(page.next).changes.empty());
}

// The account's deletion takes its feed along: a walk begun before must begin again, and finds nothing.
TEST_P(ChangeStoreTest, DeletingTheAccountForgetsItsFeed) {
    const std::string kept = add("kept", "bob");
    const ChangePosition start = beginning();
    add("A");
    ASSERT_TRUE(store_->deleteHighlight("alice", add("B"), kNoon));
    const ChangePage seen = changes(start);
    ASSERT_EQ(seen.changes.size(), 2u);

    store_->deleteAccount("alice", "2024-03-05");
    EXPECT_TRUE(changes(start).expired);
    EXPECT_TRUE(changes(seen.next).expired);
    const ChangePage anew = changes(std::nullopt);
    ASSERT_FALSE(anew.expired);
    EXPECT_TRUE(anew.changes.empty());
    const std::string c = add("C");
    EXPECT_EQ(idsOf(changes(anew.next)), std::vector<std::string>{c});
    EXPECT_EQ(idsOf(changes(std::nullopt, 1000, "bob")), std::vector<std::string>{kept});
}

// A position no walk of this feed can have reached (numbers past every change) begins again too.
TEST_P(ChangeStoreTest, APositionBeyondEveryChangeBeginsAgain) {
    const ChangePosition start = beginning();
    add("A");
    EXPECT_TRUE(changes(ChangePosition{5, {}, 0}).expired);
    EXPECT_TRUE(changes(ChangePosition{0, {}, 5}).expired);
    EXPECT_FALSE(changes(start).expired);
}

// One user's writes from many threads, an import among them, while a walk goes on: the walk misses none
// (a write numbered after one still in flight never commits first) and nothing waits forever.
TEST_P(ChangeStoreTest, ConcurrentWritesOfOneUserAreAllWalked) {
    const ChangePosition start = beginning();
    std::atomic<int> writersLeft = 4;
    std::vector<std::thread> threads;
    for (int w = 0; w < 3; ++w) {
        threads.emplace_back([this, w, &writersLeft] {
            for (int i = 0; i < 15; ++i) {
                const std::string id = add("w" + std::to_string(w) + "-" + std::to_string(i));
                if (i % 5 == 0) {
                    store_->updateHighlight("alice", id, {.comment = "edited"});
                }
            }
            --writersLeft;
        });
    }
    threads.emplace_back([this, &writersLeft] {
        for (int i = 0; i < 3; ++i) {
            importAll({imported("Imported " + std::to_string(i) + " first.", {i * 100, i * 100 + 2}),
                       imported("Imported " + std::to_string(i) + " second.", {i * 100 + 50, i * 100 + 52})});
        }
        --writersLeft;
    });
    std::set<std::string> walked;
    ChangePosition at = start;
    bool expired = false;
    for (bool last = false; !last && !expired;) {
        last = writersLeft == 0; // one more round once every write has committed
        for (;;) {
            const ChangePage page = changes(at, 7);
            expired = expired || page.expired;
            for (const HighlightChange& change : page.changes) {
                walked.insert(change.id);
            }
            at = page.next;
            if (!page.more) {
                break;
            }
        }
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_FALSE(expired);
    std::set<std::string> stored;
    for (const StoredHighlight& h : store_->highlightsPage("alice", std::nullopt, 1000)) {
        stored.insert(h.id);
    }
    EXPECT_EQ(stored.size(), 51u);
    EXPECT_EQ(walked, stored);
}

INSTANTIATE_TEST_SUITE_P(Stores, ChangeStoreTest, testing::bothStores(), testing::storeName);

// A database of schema 7: its highlights are in a walk from nothing, and change as any other.
TEST(ChangeUpgradeTest, SqliteFeedsTheHighlightsStoredBefore) {
    testing::TempDir dir;
    const std::string path = (dir.path() / "store.db").string();
    std::string id;
    {
        SqliteStore store(path);
        id = store.insertHighlight("alice", capture("older"), kUnlimited).highlight->id;
    }
    {
        sqlite::Connection db(path);
        db.exec(std::string(testing::kSqliteSchema8Undone) + "DELETE FROM schema_version WHERE version >= 8");
    }
    SqliteStore store(path);
    EXPECT_EQ(store.schemaVersion(), 8);
    const ChangePage page = store.highlightChanges("alice", std::nullopt, 10);
    EXPECT_EQ(idsOf(page), std::vector<std::string>{id});
    ASSERT_TRUE(store.deleteHighlight("alice", id, kNoon));
    EXPECT_EQ(idsOf(store.highlightChanges("alice", page.next, 10)), std::vector<std::string>{"-" + id});
}

TEST(ChangeUpgradeTest, PostgresFeedsTheHighlightsStoredBefore) {
    const std::string url = testing::sharedPostgresCluster().createDatabase();
    std::string id;
    {
        PostgresStore store(url, 1);
        id = store.insertHighlight("alice", capture("older"), kUnlimited).highlight->id;
    }
    {
        pg::Connection db(url);
        db.exec(std::string(testing::kPostgresSchema8Undone) +
                "DELETE FROM schema_version WHERE version >= 8");
    }
    PostgresStore store(url, 1);
    EXPECT_EQ(store.schemaVersion(), 8);
    const ChangePage page = store.highlightChanges("alice", std::nullopt, 10);
    EXPECT_EQ(idsOf(page), std::vector<std::string>{id});
    ASSERT_TRUE(store.updateHighlight("alice", id, {.comment = "newer"}));
    const ChangePage edited = store.highlightChanges("alice", page.next, 10);
    ASSERT_EQ(idsOf(edited), std::vector<std::string>{id});
    EXPECT_EQ(edited.changes[0].highlight->comment, "newer");
}

} // namespace
} // namespace lumiquill::server
