// A PostgreSQL transaction sends its BEGIN with its first statement and may send its COMMIT with its
// last, and writes whose answers nobody waits for with whatever goes next: whatever fails on the way, it
// commits whole or not at all, and the connection then serves the next statement.
#include "postgres_cluster.h"
#include "store/pg_connection.h"
#include "store/store.h"

#include <functional>
#include <gtest/gtest.h>

namespace lumiquill::server::testing {
namespace {

using pg::Transaction;

// One transaction to try: how it begins, what runs inside it, and what must be left afterwards.
// The rows left are counted from a second connection.
struct TransactionCase {
    const char* name;
    const char* begin;
    // May commit, fail, or simply return. Returning without a commit has to leave the table as it
    // was.
    std::function<void(pg::Connection&, Transaction&)> body;
    long long rowsAfter;
    bool throws;
};

// Parameters travel as text, so the key is written out as a string and cast back to integer in the
// SQL.
void insert(pg::Connection& db, int key, const char* value) {
    db.run("INSERT INTO t (k, v) VALUES ($1::integer, $2)", {std::to_string(key), std::string(value)});
}

TEST(PgConnectionTest, ATransactionCommitsWholeOrNotAtAllAndTheConnectionGoesOn) {
    const std::string url = sharedPostgresCluster().createDatabase();
    pg::Connection db(url);
    // Looking through db itself would not do, because a connection also sees its own uncommitted
    // rows.
    pg::Connection observer(url); // sees only what was committed
    db.exec("CREATE TABLE t (k integer PRIMARY KEY, v text NOT NULL)");
    // The lambdas below capture this string by reference, so it has to stay alive until the last
    // case has run.
    const std::string insertSql = "INSERT INTO t (k, v) VALUES ($1::integer, $2)";
    const std::vector<TransactionCase> cases = {
        {"statements, then commit", "BEGIN",
         [](auto& c, auto& tx) { insert(c, 1, "a"), insert(c, 2, "b"), tx.commit(); }, 2, false},
        {"last statement sent with the commit", "BEGIN",
         [&](auto& c, auto& tx) {
             insert(c, 1, "a"), tx.runAndCommit(insertSql, {"2", "b"});
         },
         2, false},
        {"only the last statement, with the commit", "BEGIN",
         [&](auto&, auto& tx) {
             // Nothing ran before, so the begin, the only statement and the commit all fall to
             // this one call.
             tx.runAndCommit(insertSql, {"1", "a"});
         },
         1, false},
        {"fixed SQL first", "BEGIN",
         [](auto& c, auto& tx) { c.exec("INSERT INTO t VALUES (5, 'e')"), tx.commit(); }, 1, false},
        {"left without commit", "BEGIN", [](auto& c, auto&) { insert(c, 1, "a"), insert(c, 2, "b"); }, 0,
         false},
        {"fixed SQL left without commit", "BEGIN",
         [](auto& c, auto&) { c.exec("INSERT INTO t VALUES (5, 'e')"); }, 0, false},
        {"nothing run", "BEGIN", [](auto&, auto&) {}, 0, false},
        {"nothing run, committed", "BEGIN", [](auto&, auto& tx) { tx.commit(); }, 0, false},
        {"first statement fails", "BEGIN", [](auto& c, auto&) { c.run("INSERT INTO t (k) VALUES (1)"); }, 0,
         true},
        {"a later statement fails", "BEGIN", [](auto& c, auto&) { insert(c, 1, "a"), insert(c, 1, "again"); },
         0, true},
        {"the statement sent with the commit fails", "BEGIN",
         [&](auto& c, auto& tx) {
             // The second insert repeats key 1 and breaks the primary key. The first insert had
             // succeeded, but it must vanish too, hence zero rows.
             insert(c, 1, "a"), tx.runAndCommit(insertSql, {"1", "again"});
         },
         0, true},
        {"deferred writes go with the next statement", "BEGIN",
         [&](auto& c, auto& tx) {
             // defer returns without an answer, so neither write can report a failure here.
             c.defer(insertSql, {"1", "a"}), c.defer(insertSql, {"2", "b"});
             // The count has to be the SELECT's own answer and not one belonging to the two
             // deferred writes that went ahead of it.
             EXPECT_EQ(c.run("SELECT count(*) FROM t").integer(0, 0), 2)
                 << "seen by the statement after them";
             tx.commit();
         },
         2, false},
        {"deferred writes go with the commit", "BEGIN",
         [&](auto& c, auto& tx) {
             // No further statement follows, so the commit has to carry the waiting write along.
             // Dropping it would leave no row and yet raise no error.
             c.defer(insertSql, {"1", "a"}), tx.commit();
         },
         1, false},
        {"deferred writes go with the last statement and the commit", "BEGIN",
         [&](auto& c, auto& tx) {
             c.defer(insertSql, {"1", "a"}), tx.runAndCommit(insertSql, {"2", "b"});
         },
         2, false},
        {"deferred writes left without commit", "BEGIN",
         [&](auto& c, auto&) {
             c.defer(insertSql, {"1", "a"});
         },
         0, false},
        {"a deferred write's failure is thrown by the next statement", "BEGIN",
         [&](auto& c, auto&) {
             // The second write repeats key 1. The harmless SELECT below is where its error
             // surfaces, so a caller may see a failure that its own statement did not cause.
             c.defer(insertSql, {"1", "a"}), c.defer(insertSql, {"1", "again"});
             c.run("SELECT 1");
         },
         0, true},
        {"a deferred write's failure is thrown by the commit", "BEGIN",
         [&](auto& c, auto& tx) {
             // With no statement in between, the commit is the last chance to report the failure.
             // It must throw instead of returning as if the rows were stored.
             c.defer(insertSql, {"1", "a"}), c.defer(insertSql, {"1", "again"}), tx.commit();
         },
         0, true},
        {"the begin's own terms hold", "BEGIN READ ONLY", [](auto& c, auto&) { insert(c, 1, "a"); }, 0, true},
        {"a read-only commit refuses its write", "BEGIN READ ONLY",
         [&](auto&, auto& tx) {
             // The write and the commit go together here, and the read-only terms of the begin
             // must still reject the write.
             tx.runAndCommit(insertSql, {"1", "a"});
         },
         0, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Removes the previous case's rows, including its probe row. It runs on the very
        // connection that case used, so a connection left unusable would show up here as well.
        db.exec("TRUNCATE t");
        bool threw = false;
        try {
            // Lives inside the try block, so it is destroyed before the checks below, whether the
            // body returned or threw. That is what ends a transaction left without a commit.
            Transaction tx(db, test.begin);
            test.body(db, tx);
        } catch (const StoreError&) {
            threw = true;
        }
        // Compared in both directions: a case that should fail but passes quietly is as wrong as
        // an unexpected error.
        EXPECT_EQ(threw, test.throws);
        const auto committed = [&observer] { return observer.run("SELECT count(*) FROM t").integer(0, 0); };
        EXPECT_EQ(committed(), test.rowsAfter);
        // No transaction is left open: a write now commits on its own.
        insert(db, 99, "after");
        // If the case's transaction were still open, the probe row would be part of it and the
        // observer would not see it. With two rows expected, the count must now be three.
        EXPECT_EQ(committed(), test.rowsAfter + 1);
    }
}

} // namespace
} // namespace lumiquill::server::testing
