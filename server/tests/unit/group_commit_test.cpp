// Group commit on a recording fake connection: a throwing write is undone alone, every caller returns
// after the commit holding its write, and concurrent writers share commits.
#include "store/group_commit.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace lumiquill::server {
namespace {

// Stands in for a connection: note adds to the log, and a commit copies the log into stored. The
// mutex matters for stored, which writer threads search while another thread may be committing.
struct FakeDb {
    std::mutex mutex;
    std::vector<std::string> log;    // statements of the open transaction
    std::vector<std::string> stored; // writes committed
    int commits = 0;
    bool failCommit = false;
    void note(const std::string& line) {
        std::lock_guard lock(mutex);
        log.push_back(line);
    }
};

GroupCommit<FakeDb>::Hooks hooks() {
    return {
        [](FakeDb& db) { db.log.clear(); },
        [](FakeDb& db) {
            std::lock_guard lock(db.mutex);
            // Throws before anything is counted or copied, so a failed commit leaves commits and
            // stored as they were.
            if (db.failCommit) {
                throw std::runtime_error("disk full");
            }
            ++db.commits;
            for (const auto& line : db.log) {
                // Matches at position 0 only, a prefix test: a write marked "undo:b" is left out
                // of the commit.
                if (line.rfind("undo:", 0) != 0) {
                    db.stored.push_back(line);
                }
            }
        },
        [](FakeDb& db) { db.log.clear(); },
        [](FakeDb&) {},
        [](FakeDb&) {},
        [](FakeDb& db) {
            // Marks just the last line, so it relies on a write noting exactly one line before it
            // throws. With none noted, back() would be called on an empty log.
            db.log.back() = "undo:" + db.log.back(); // what the savepoint held is rolled back
        },
    };
}

TEST(GroupCommit, AThrowingWriteIsUndoneAloneAndOthersCommit) {
    FakeDb db;
    GroupCommit<FakeDb> group(hooks());
    group.run([](FakeDb& d) { d.note("a"); }, [&] { return &db; });
    // The caller gets its own exception back with its type, not a general commit error.
    EXPECT_THROW(group.run(
                     [](FakeDb& d) {
                         d.note("b");
                         throw std::invalid_argument("bad row");
                     },
                     [&] { return &db; }),
                 std::invalid_argument);
    EXPECT_EQ(db.stored, (std::vector<std::string>{"a"}));
    db.failCommit = true;
    EXPECT_THROW(group.run([](FakeDb& d) { d.note("c"); }, [&] { return &db; }), std::runtime_error);
    EXPECT_EQ(db.stored, (std::vector<std::string>{"a"})) << "a failed commit acknowledges nothing";
}

TEST(GroupCommit, ConcurrentWritersShareCommitsAndReturnOnlyOnceCommitted) {
    FakeDb db;
    GroupCommit<FakeDb> group(hooks());
    // Counts rows not yet in stored when run returned to their writer. It is atomic because 16
    // threads may raise it.
    std::atomic<int> acknowledgedButMissing = 0;
    std::vector<std::thread> writers;
    for (int i = 0; i < 16; ++i) {
        writers.emplace_back([&, i] {
            for (int n = 0; n < 20; ++n) {
                const std::string row = std::to_string(i) + "-" + std::to_string(n);
                group.run(
                    [&](FakeDb& d) {
                        d.note(row);
                        // Keeps the write open long enough for other threads to queue up behind
                        // it; without the wait, writes could each get their own commit and the
                        // last expectation would fail.
                        std::this_thread::sleep_for(std::chrono::microseconds(200));
                    },
                    [&] { return &db; });
                std::lock_guard lock(db.mutex);
                if (std::find(db.stored.begin(), db.stored.end(), row) == db.stored.end()) {
                    ++acknowledgedButMissing;
                }
            }
        });
    }
    for (auto& writer : writers) {
        writer.join();
    }
    EXPECT_EQ(acknowledgedButMissing, 0);
    // 16 writers with 20 rows each make 320, so none is lost or stored twice.
    EXPECT_EQ(db.stored.size(), 320u);
    EXPECT_LT(db.commits, 320) << "writes waiting together share a commit";
}

} // namespace
} // namespace lumiquill::server
