// Search on every store: the query language against a small library, ranking and paging, one user's
// search never showing another's highlights, and the index following every write (edit, deletion,
// import, account deletion) and built for the highlights of a database made before it existed.

#include "store/pg_connection.h"
#include "store/sqlite_connection.h"
#include "store_fixture.h"

#include <algorithm>
#include <set>

namespace lumiquill::server {
namespace {

constexpr UtcMillis kNoon = 1709640000000; // 2024-03-05T12:00:00Z
constexpr UtcMillis kDay = 86'400'000;
const DailyAllowance kUnlimited{"2024-03-05", -1};

NewHighlight highlight(const std::string& content, int day, std::optional<std::string> source,
                       std::vector<std::string> tags, std::optional<std::string> comment = std::nullopt,
                       std::vector<Category> categories = {}) {
    NewHighlight h;
    h.content = content;
    h.createdAt = kNoon + day * kDay;
    h.source = std::move(source);
    h.tags = std::move(tags);
    h.comment = std::move(comment);
    h.categories = std::move(categories);
    h.processed = true;
    h.receivedAt = h.createdAt;
    return h;
}

// Alice's library, one highlight a day from 2024-03-05; the numbers name them in the cases.
const std::vector<NewHighlight>& library() {
    static const std::vector<NewHighlight> highlights = {
        highlight("Running is the best way to think about evolution.", 0, "Born to Run", {"fitness"},
                  std::nullopt, {{"OUTCOMES", "productivity"}}),
        highlight("Le café de l'École was quiet at dawn.", 1, "Paris Notes", {"travel", "French"},
                  "visit again"),
        highlight("Deep work is rare and valuable.", 2, "Deep Work", {"focus"}, std::nullopt,
                  {{"TIME_MANAGEMENT", "productivity"}}),
        highlight("機械学習の基礎を勉強する", 3, "AI入門", {}),
        highlight("Shallow work keeps you busy.", 4, "Deep Work", {"focus"}, "the opposite of deep"),
    };
    return highlights;
}

class SearchStoreTest : public testing::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        for (const NewHighlight& h : library()) {
            store_->insertHighlight("alice", h, kUnlimited);
        }
        store_->insertHighlight("bob",
                                highlight("Deep work belongs to bob too, quiet and rare.", 0, "Deep Work",
                                          {"focus"}, "bob's comment"),
                                kUnlimited);
    }

    std::vector<SearchHit> search(const std::string& text, const std::string& user = "alice",
                                  const std::optional<SearchPosition>& after = std::nullopt, int limit = 50) {
        SearchQuery query = parseSearchQuery(text);
        resolveSearchDays(query, "UTC");
        return store_->searchHighlights(user, query, after, limit);
    }

    // The library's numbers (1 to 5) of what the search finds.
    std::set<int> found(const std::string& text) {
        std::set<int> numbers;
        for (const SearchHit& hit : search(text)) {
            const auto& all = library();
            const auto it = std::find_if(all.begin(), all.end(), [&](const NewHighlight& h) {
                return h.content == hit.highlight.content;
            });
            numbers.insert(it == all.end() ? 0 : static_cast<int>(it - all.begin()) + 1);
        }
        return numbers;
    }
};

struct QueryCase {
    const char* query;
    std::set<int> found;
};

TEST_P(SearchStoreTest, TheQueryLanguageFindsWhatItSays) {
    const QueryCase cases[] = {
        {"", {1, 2, 3, 4, 5}},
        {"deep", {3, 5}},
        {"deep work", {3, 5}},
        {"\"work is\"", {3}},
        {"\"is work\"", {}},
        {"cafe", {2}},
        {"ECOLE", {2}},
        {"evolu", {1}},
        {"thinking", {1}},
        {"valuable rare", {3}},
        {"rar valu", {}},
        {"学習", {4}},
        {"習の基", {4}},
        {"学", {4}},
        {"学ぶ", {}},
        {"deep -shallow", {3}},
        {"-deep", {1, 2, 4}},
        {"-\"deep work\"", {1, 2, 4}},
        {"cafe OR evolution", {1, 2}},
        {"cafe OR evolution deep", {}},
        {"tag:focus", {3, 5}},
        {"tag:FRENCH", {2}},
        {"-tag:focus", {1, 2, 4}},
        {"source:deep", {3, 5}},
        {"source:\"born to\"", {1}},
        {"category:productivity", {1, 3}},
        {"category:time_management", {3}},
        {"-category:productivity", {2, 4, 5}},
        {"after:2024-03-07", {3, 4, 5}},
        {"before:2024-03-07", {1, 2}},
        {"after:2024-03-06 before:2024-03-08", {2, 3}},
        {"has:comment", {2, 5}},
        {"-has:comment", {1, 3, 4}},
        {"at:dawn", {2}},
        {"\"quiet at", {2}},
        {"OR OR deep", {3, 5}},
        {"- deep OR", {3, 5}},
        {"!!! ???", {1, 2, 3, 4, 5}},
        {"bob", {}},
        {"\"*\" NEAR(deep) ^work {content}:x", {}},
    };
    for (const QueryCase& c : cases) {
        EXPECT_EQ(found(c.query), c.found) << c.query;
    }
}

TEST_P(SearchStoreTest, PassageMatchesRankAboveCommentAboveSourceAndTiesAreNewestFirst) {
    store_->insertHighlight("carol", highlight("A walk through the gardens.", 0, "Notes", {}), kUnlimited);
    store_->insertHighlight("carol", highlight("A walk by the sea.", 1, "Notes", {}, "gardens"), kUnlimited);
    store_->insertHighlight("carol", highlight("A walk in town.", 2, "Gardens", {}), kUnlimited);
    store_->insertHighlight("carol", highlight("A walk through the gardens.", 3, "Notes", {}), kUnlimited);
    std::vector<std::string> order;
    for (const SearchHit& hit : search("gardens", "carol")) {
        order.push_back(hit.highlight.content + " " +
                        std::to_string((hit.highlight.createdAt - kNoon) / kDay));
    }
    EXPECT_EQ(order,
              (std::vector<std::string>{"A walk through the gardens. 3", "A walk through the gardens. 0",
                                        "A walk by the sea. 1", "A walk in town. 2"}));
}

TEST_P(SearchStoreTest, PagesWalkEveryHitOnceInOrder) {
    for (const std::string text : {"", "work OR cafe OR evolution OR 学習"}) {
        std::vector<std::string> walked;
        std::optional<SearchPosition> after;
        for (int page = 0; page < 10; ++page) {
            const auto hits = search(text, "alice", after, 2);
            for (const SearchHit& hit : hits) {
                walked.push_back(hit.highlight.id);
            }
            if (hits.size() < 2) {
                break;
            }
            after =
                SearchPosition{hits.back().score, hits.back().highlight.createdAt, hits.back().highlight.id};
        }
        std::vector<std::string> all;
        for (const SearchHit& hit : search(text)) {
            all.push_back(hit.highlight.id);
        }
        EXPECT_EQ(walked, all) << text;
        EXPECT_EQ(all.size(), 5u) << text;
    }
}

// Passages that score alike (here two runs of them: with a comment and without) are ordered by date,
// also where a page ends inside a run of equal scores (the index ranks a page's worth before the
// highlights are read) and where the search also asks about other columns.
TEST_P(SearchStoreTest, PagesEndingAmongEqualScoresLoseNoHit) {
    for (int day = 0; day < 7; ++day) {
        store_->insertHighlight("dave",
                                highlight("Lanterns by the harbour, night " + std::to_string(day % 2), day,
                                          "Notes", {},
                                          day % 3 == 0 ? std::optional<std::string>("kept") : std::nullopt),
                                kUnlimited);
    }
    for (const std::string text : {"lanterns", "harbour night", "lanterns -has:comment"}) {
        std::vector<UtcMillis> walked;
        std::optional<SearchPosition> after;
        for (int page = 0; page < 10; ++page) {
            const auto hits = search(text, "dave", after, 2);
            for (const SearchHit& hit : hits) {
                walked.push_back(hit.highlight.createdAt);
            }
            if (hits.size() < 2) {
                break;
            }
            after =
                SearchPosition{hits.back().score, hits.back().highlight.createdAt, hits.back().highlight.id};
        }
        std::vector<UtcMillis> all;
        const auto hits = search(text, "dave");
        for (std::size_t i = 0; i < hits.size(); ++i) {
            all.push_back(hits[i].highlight.createdAt);
            if (i > 0) {
                EXPECT_TRUE(hits[i].score < hits[i - 1].score ||
                            (hits[i].score == hits[i - 1].score && all[i] < all[i - 1]))
                    << text << ": equal scores, newest first";
            }
        }
        EXPECT_EQ(walked, all) << text;
        EXPECT_EQ(all.size(), text.find("has:") == std::string::npos ? 7u : 4u) << text;
    }
}

TEST_P(SearchStoreTest, OneUsersSearchNeverShowsAnothersHighlights) {
    for (const std::string text :
         {"", "deep", "bob", "quiet", "tag:focus", "has:comment", "-cafe", "\"deep work\""}) {
        for (const SearchHit& hit : search(text, "bob")) {
            EXPECT_EQ(hit.highlight.content, "Deep work belongs to bob too, quiet and rare.") << text;
        }
        EXPECT_LE(search(text, "bob").size(), 1u) << text;
        EXPECT_TRUE(search(text, "mallory").empty()) << text;
    }
    EXPECT_TRUE(search("deep", "").empty());
}

TEST_P(SearchStoreTest, EditsChangeTheHighlightAndItsIndex) {
    const std::string id = search("valuable").at(0).highlight.id;
    HighlightEdit edit;
    edit.content = "Gardening is slow and patient.";
    edit.categories = std::vector<Category>{{"HOBBIES", "learning"}};
    const auto edited = store_->updateHighlight("alice", id, edit);
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->content, "Gardening is slow and patient.");
    EXPECT_EQ(edited->categories, std::vector<std::string>{"HOBBIES"});
    EXPECT_EQ(edited->source, "Deep Work") << "fields the edit does not set stay";
    EXPECT_EQ(found("valuable"), std::set<int>{});
    EXPECT_EQ(search("gardening").size(), 1u);
    EXPECT_EQ(search("category:learning").size(), 1u);
    EXPECT_EQ(found("category:time_management"), std::set<int>{});

    HighlightEdit fields;
    fields.comment = std::optional<std::string>("patience pays");
    fields.source = std::optional<std::string>(std::nullopt);
    fields.tags = std::vector<std::string>{"garden"};
    ASSERT_TRUE(store_->updateHighlight("alice", id, fields));
    EXPECT_EQ(search("patience").size(), 1u);
    EXPECT_EQ(search("tag:garden").size(), 1u);
    EXPECT_EQ(found("tag:focus"), std::set<int>{5});
    EXPECT_EQ(found("source:deep"), std::set<int>{5});
    EXPECT_EQ(store_->findHighlight("alice", id)->source, std::nullopt);

    EXPECT_FALSE(store_->updateHighlight("bob", id, fields)) << "another user's highlight";
    EXPECT_FALSE(store_->updateHighlight("alice", "no-such-id", fields));
    ASSERT_TRUE(store_->deleteHighlight("alice", id, kNoon));
    EXPECT_TRUE(search("gardening").empty());
}

TEST_P(SearchStoreTest, ImportsAndAccountDeletionKeepTheIndexExact) {
    ImportedHighlight imported;
    imported.content = "Solitude is a skill";
    imported.title = "Lost Connections";
    imported.span = TextSpan{10, 11};
    imported.createdAt = kNoon;
    auto session = store_->beginImport("alice", kUnlimited, kNoon);
    ASSERT_EQ(session->add(imported), ImportOutcome::Added);
    session->commit();
    EXPECT_EQ(search("solitude").size(), 1u);
    // Highlighted again a few words further: the import extends the passage it has.
    imported.content = "Solitude is a skill worth practising";
    imported.span = TextSpan{10, 12};
    session.reset(); // imports of one user take turns
    session = store_->beginImport("alice", kUnlimited, kNoon);
    session->add(imported);
    session->commit();
    EXPECT_EQ(search("practising").size(), 1u);
    EXPECT_EQ(search("solitude").size(), 1u);

    store_->deleteAccount("alice", "2024-03-05");
    EXPECT_TRUE(search("").empty());
    EXPECT_TRUE(search("solitude OR deep").empty());
    EXPECT_EQ(search("deep", "bob").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Stores, SearchStoreTest, testing::bothStores(), testing::storeName);

// A database made before search existed: opening it builds the index for the highlights it holds.
TEST(SearchUpgradeTest, SqliteIndexesExistingHighlights) {
    testing::TempDir dir;
    const std::string path = (dir.path() / "store.db").string();
    {
        SqliteStore store(path);
        store.insertHighlight("alice", library()[1], kUnlimited);
    }
    {
        sqlite::Connection db(path);
        db.exec(std::string(testing::kSqliteSchema8Undone) +
                "DROP TRIGGER highlights_search_insert; DROP TRIGGER highlights_search_delete; "
                "DROP TRIGGER highlights_search_update; DROP TABLE highlights_search; "
                "DROP INDEX highlights_search_row; ALTER TABLE highlights DROP COLUMN search_row; "
                "DROP TABLE review_states; DROP TABLE review_choices; DROP TABLE review_answers; DROP TABLE "
                "review_mails; "
                "ALTER TABLE highlights DROP COLUMN favourite; ALTER TABLE notification_settings DROP COLUMN "
                "review_size; "
                "ALTER TABLE notification_settings DROP COLUMN review_email; "
                "DELETE FROM schema_version WHERE version >= 6");
    }
    SqliteStore store(path);
    EXPECT_EQ(store.schemaVersion(), 8);
    EXPECT_EQ(store.searchHighlights("alice", parseSearchQuery("cafe"), std::nullopt, 10).size(), 1u);
    store.insertHighlight("alice", library()[0], kUnlimited);
    EXPECT_EQ(store.searchHighlights("alice", parseSearchQuery("evolution"), std::nullopt, 10).size(), 1u);
}

TEST(SearchUpgradeTest, PostgresIndexesExistingHighlights) {
    const std::string url = testing::sharedPostgresCluster().createDatabase();
    {
        PostgresStore store(url, 1);
        store.insertHighlight("alice", library()[1], kUnlimited);
    }
    {
        pg::Connection db(url);
        db.exec(std::string(testing::kPostgresSchema8Undone) +
                "DROP INDEX highlights_search; "
                "ALTER TABLE highlights DROP COLUMN search_vector; "
                "DROP TEXT SEARCH CONFIGURATION lumiquill_search; "
                "DROP TEXT SEARCH DICTIONARY lumiquill_english_stem; "
                "DROP TABLE review_states, review_choices, review_answers, review_mails; "
                "ALTER TABLE highlights DROP COLUMN favourite; ALTER TABLE notification_settings DROP COLUMN "
                "review_size; "
                "ALTER TABLE notification_settings DROP COLUMN review_email; "
                "DELETE FROM schema_version WHERE version >= 6");
    }
    PostgresStore store(url, 1);
    EXPECT_EQ(store.schemaVersion(), 8);
    EXPECT_EQ(store.searchHighlights("alice", parseSearchQuery("cafe"), std::nullopt, 10).size(), 1u);
}

} // namespace
} // namespace lumiquill::server
