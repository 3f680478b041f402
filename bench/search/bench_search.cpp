// Search on the stores themselves: 100,000 highlights of one reader and 100,000 of another, written from
// a vocabulary of everyday non-fiction prose with a few words planted at known rates, then for each kind
// of query (a rare word, a common word, a phrase, a prefix being typed, tag: and a date range) the p50 and
// p99 of the whole search as the route runs it (parse, store, snippets, JSON) on SQLite with one
// connection, beside the same full-text query run bare on the same database, and on PostgreSQL.
// Usage: bench_search [--rounds N]   (N timed runs per query, default 200)

#include "api/search_snippet.h"
#include "postgres_cluster.h"
#include "store/postgres_store.h"
#include "store/sqlite_connection.h"
#include "store/sqlite_store.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

namespace lumiquill::bench {
namespace {

using namespace lumiquill::server;
namespace fs = std::filesystem;

constexpr int kPerUser = 100'000;
constexpr UtcMillis kFirstDay = 1640995200000; // 2022-01-01T00:00:00Z
constexpr UtcMillis kDay = 86'400'000;

const std::vector<std::string> kWords = {
    "the",      "of",        "and",       "to",        "a",        "in",       "is",        "that",
    "it",       "for",       "we",        "you",       "with",     "as",       "on",        "are",
    "be",       "this",      "not",       "what",      "by",       "our",      "more",      "can",
    "how",      "when",      "people",    "work",      "mind",     "habit",    "habits",    "attention",
    "practice", "learning",  "memory",    "change",    "focus",    "small",    "daily",     "choices",
    "better",   "simple",    "systems",   "goals",     "progress", "patience", "reading",   "writing",
    "thinking", "ideas",     "story",     "stories",   "history",  "science",  "nature",    "cities",
    "money",    "markets",   "risk",      "trust",     "friends",  "family",   "children",  "health",
    "sleep",    "walking",   "running",   "music",     "silence",  "solitude", "craft",     "skill",
    "skills",   "teacher",   "students",  "questions", "answers",  "problems", "solutions", "decisions",
    "future",   "past",      "present",   "moment",    "morning",  "evening",  "weeks",     "years",
    "decades",  "world",     "culture",   "language",  "words",    "books",    "pages",     "library",
    "garden",   "kitchen",   "river",     "mountains", "light",    "energy",   "effort",    "rest",
    "play",     "curiosity", "wonder",    "courage",   "fear",     "doubt",    "hope",      "kindness",
    "meaning",  "purpose",   "value",     "values",    "quality",  "design",   "tools",     "machines",
    "software", "networks",  "power",     "freedom",   "rules",    "limits",   "balance",   "growth",
    "slowly",   "quickly",   "often",     "rarely",    "always",   "never",    "together",  "alone",
    "deeply",   "clearly",   "carefully", "honest",    "quiet",    "busy",     "hard",      "easy",
    "good",     "great",     "strange",   "important", "useful",   "remember", "forget",    "build",
    "make",     "find",      "keep",      "give",      "take",     "begin",    "finish",    "notice",
    "listen",   "learn",     "teach",     "grow",      "choose",   "become"};

// The planted words, each at a known rate among one reader's highlights.
constexpr const char* kRareWord = "serendipitous"; // 20 highlights
constexpr const char* kCommonWord = "time";        // one in ten
constexpr const char* kPhrase = "deep work";       // one in a hundred
constexpr const char* kTypedPrefix = "evolu";      // "evolution", one in a hundred
constexpr const char* kTag = "focus";              // one in twenty

ImportedHighlight makeHighlight(std::mt19937& random, int index) {
    std::geometric_distribution<std::size_t> rank(0.04);
    std::uniform_int_distribution<int> length(8, 40);
    std::string text;
    const int words = length(random);
    for (int i = 0; i < words; ++i) {
        const std::size_t word = std::min(rank(random), kWords.size() - 1);
        text += (i == 0 ? "" : " ") + kWords[word];
    }
    if (index % 10 == 3) {
        text += std::string(" and ") + kCommonWord + " passes";
    }
    if (index % 100 == 7) {
        text += std::string(", ") + kPhrase + " matters";
    }
    if (index % 100 == 42) {
        text += " through evolution";
    }
    if (index % (kPerUser / 20) == 11) {
        text += std::string(" a ") + kRareWord + " find";
    }
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
    ImportedHighlight h;
    h.content = text + ".";
    h.title = "Book " + std::to_string(index % 400);
    h.author = "Author " + std::to_string(index % 150);
    if (index % 4 == 0) {
        h.comment = "note: " + kWords[static_cast<std::size_t>(index) % kWords.size()] + " and " +
                    kWords[static_cast<std::size_t>(index * 7) % kWords.size()];
    }
    h.tags = index % 20 == 5 ? std::vector<std::string>{kTag} : std::vector<std::string>{"reading"};
    // Two years of highlights, a few minutes apart.
    h.createdAt = kFirstDay + static_cast<UtcMillis>(index) * (2 * 365 * kDay / kPerUser);
    return h;
}

void fill(Store& store) {
    for (const std::string user : {"alice", "bob"}) {
        std::mt19937 random(user == "alice" ? 1 : 2);
        for (int start = 0; start < kPerUser; start += 10'000) {
            auto session = store.beginImport(user, {"2024-01-01", -1}, kFirstDay);
            for (int i = start; i < start + 10'000; ++i) {
                session->add(makeHighlight(random, i));
            }
            session->commit();
        }
    }
}

struct Kind {
    const char* name;
    std::string query;
};

std::vector<Kind> kinds() {
    return {{"rare word", kRareWord},
            {"common word", kCommonWord},
            {"phrase", std::string("\"") + kPhrase + "\""},
            {"prefix", kTypedPrefix},
            {"tag:", std::string("tag:") + kTag},
            {"date range", "after:2022-06-01 before:2022-07-01"}};
}

// The route's work for one page: parse, the store's search, a snippet for each hit, the JSON text.
std::size_t searchPage(Store& store, const std::string& text) {
    SearchQuery query = parseSearchQuery(text);
    resolveSearchDays(query, "UTC");
    const auto hits = store.searchHighlights("alice", query, std::nullopt, 51);
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    for (const SearchHit& hit : hits) {
        const SearchSnippet snippet = searchSnippet(hit.highlight.content, query);
        items.push_back(
            {{"id", hit.highlight.id}, {"content", hit.highlight.content}, {"snippet", snippet.text}});
    }
    return items.dump().size();
}

struct Figures {
    double p50 = 0;
    double p99 = 0;
};

Figures timed(int rounds, const std::function<void()>& run) {
    run(); // warm the caches once
    std::vector<double> millis;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        millis.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(millis.begin(), millis.end());
    return {millis[millis.size() / 2], millis[std::min(millis.size() - 1, millis.size() * 99 / 100)]};
}

// The store's full-text query alone on its own connection: the FTS5 MATCH the search runs, ranked and
// cut to a page, without the join to the highlights, the snippets or the JSON. A query without words
// runs the date index's read instead.
class BareSqlite {
public:
    explicit BareSqlite(const std::string& path)
        : db_(path) {}

    void run(const std::string& text) {
        SearchQuery query = parseSearchQuery(text);
        resolveSearchDays(query, "UTC");
        const bool fullText = std::any_of(query.clauses.begin(), query.clauses.end(),
                                          [](const SearchClause& c) { return isTextTerm(c.anyOf.front()); });
        if (fullText) {
            auto statement =
                db_.prepare("SELECT rowid FROM highlights_search WHERE highlights_search MATCH ?1 "
                            "ORDER BY bm25(highlights_search, 0.0, 10.0, 4.0, 1.0, 1.0) LIMIT 51");
            statement.bind(1, SqliteStore::searchMatch("alice", query));
            while (statement.step()) {
            }
            return;
        }
        auto statement =
            db_.prepare("SELECT id FROM highlights WHERE user_id = 'alice' AND created_at >= ?1 AND "
                        "created_at < ?2 ORDER BY created_at DESC LIMIT 51");
        statement.bind(1, std::int64_t{query.clauses.at(0).anyOf.at(0).instant})
            .bind(2, std::int64_t{query.clauses.at(1).anyOf.at(0).instant});
        while (statement.step()) {
        }
    }

private:
    sqlite::Connection db_;
};

int run(int rounds) {
    const fs::path dir =
        fs::temp_directory_path() / ("lumiquill-bench-search-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    const std::string path = (dir / "store.db").string();
    std::printf("filling SQLite and PostgreSQL with %d + %d highlights...\n", kPerUser, kPerUser);
    SqliteStore sqlite(path, 1);
    fill(sqlite);
    server::testing::PostgresCluster cluster;
    PostgresStore postgres(cluster.createDatabase(), 1);
    fill(postgres);
    BareSqlite bare(path);

    std::printf("\n%-12s %6s | %-23s | %-23s | %6s | %-23s\n", "query", "hits", "SQLite search p50/p99",
                "SQLite bare p50/p99", "ratio", "PostgreSQL p50/p99");
    for (const Kind& kind : kinds()) {
        const std::size_t hits =
            sqlite.searchHighlights("alice", parseSearchQuery(kind.query), std::nullopt, 51).size();
        const Figures full = timed(rounds, [&] { searchPage(sqlite, kind.query); });
        const Figures alone = timed(rounds, [&] { bare.run(kind.query); });
        const Figures pg = timed(rounds, [&] { searchPage(postgres, kind.query); });
        std::printf("%-12s %6zu | %8.2f ms %8.2f ms | %8.2f ms %8.2f ms | %5.2fx | %8.2f ms %8.2f ms\n",
                    kind.name, hits, full.p50, full.p99, alone.p50, alone.p99, full.p99 / alone.p99, pg.p50,
                    pg.p99);
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return 0;
}

} // namespace
} // namespace lumiquill::bench

int main(int argc, char** argv) {
    int rounds = 200;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--rounds") {
            rounds = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    return lumiquill::bench::run(rounds);
}
