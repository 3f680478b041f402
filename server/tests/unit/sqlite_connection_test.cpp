// The connection's cache of compiled statements: a statement handed back is reset (its read ends, its
// values are gone), and the same text used inside its own loop gets a statement of its own.
#include "store/sqlite_connection.h"
#include "store/store.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace lumiquill::server::testing {
namespace {

class SqliteConnectionTest : public ::testing::Test {
protected:
    SqliteConnectionTest() {
        db_.exec("CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT)");
        db_.exec("INSERT INTO t VALUES (1, 'one'), (2, 'two'), (3, 'three')");
    }
    TempDir dir_;
    sqlite::Connection db_{(dir_.path() / "t.db").string()};
};

TEST_F(SqliteConnectionTest, TheSameTextNestedInItsOwnLoopReadsIndependently) {
    constexpr const char* kSql = "SELECT k, v FROM t WHERE k >= ?1 ORDER BY k";
    auto outer = db_.prepare(kSql);
    outer.bind(1, std::int64_t{1});
    std::vector<std::string> pairs;
    while (outer.step()) {
        auto inner = db_.prepare(kSql);
        inner.bind(1, outer.integer(0) + 1);
        std::string rest;
        while (inner.step()) {
            rest += inner.text(1);
        }
        pairs.push_back(outer.text(1) + ":" + rest);
    }
    EXPECT_EQ(pairs, (std::vector<std::string>{"one:twothree", "two:three", "three:"}));
}

TEST_F(SqliteConnectionTest, AStatementLeftMidwayIsResetForItsNextUse) {
    constexpr const char* kSql = "SELECT v FROM t WHERE k >= ?1 ORDER BY k";
    {
        auto first = db_.prepare(kSql);
        first.bind(1, std::int64_t{1});
        ASSERT_TRUE(first.step());
        EXPECT_EQ(first.text(0), "one");
    } // left with rows unread: its read lock must end here, or the delete below cannot commit

    sqlite::Connection writer((dir_.path() / "t.db").string());
    EXPECT_NO_THROW(writer.exec("DELETE FROM t WHERE k = 1"));

    {
        auto unbound = db_.prepare(kSql);
        EXPECT_FALSE(unbound.step()) << "the value bound before is forgotten (k >= NULL matches nothing)";
    }
    auto again = db_.prepare(kSql);
    again.bind(1, std::int64_t{1});
    ASSERT_TRUE(again.step());
    EXPECT_EQ(again.text(0), "two") << "a fresh read sees the other connection's delete";
}

} // namespace
} // namespace lumiquill::server::testing
