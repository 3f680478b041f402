#pragma once
// The parameterised fixture of the store behaviour suites: each test runs on a fresh SQLite file and
// on a fresh database of the program's shared PostgreSQL cluster.

#include "postgres_cluster.h"
#include "store/postgres_store.h"
#include "store/sqlite_store.h"
#include "temp_dir.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace lumiquill::server::testing {

struct StoreFactory {
    std::string name;
    std::function<std::unique_ptr<Store>(const TempDir&)> open;
};

inline void PrintTo(const StoreFactory& factory, std::ostream* out) {
    *out << factory.name;
}

inline std::unique_ptr<Store> openSqlite(const TempDir& dir) {
    return std::make_unique<SqliteStore>((dir.path() / "store.db").string());
}

inline std::unique_ptr<Store> openPostgres(const TempDir&) {
    return std::make_unique<PostgresStore>(sharedPostgresCluster().createDatabase());
}

inline auto bothStores() {
    return ::testing::Values(StoreFactory{"Sqlite", openSqlite}, StoreFactory{"Postgres", openPostgres});
}

inline std::string storeName(const ::testing::TestParamInfo<StoreFactory>& info) {
    return info.param.name;
}

// What schema 8 (the change feed) added, undone, for the upgrade tests that take a database back to an
// older version; each store's own SQL.
inline constexpr const char* kSqliteSchema8Undone =
    "DROP INDEX highlights_user_changes; ALTER TABLE highlights DROP COLUMN change_seq; "
    "DROP TABLE highlight_change_counters; DROP TABLE highlight_deletions; ";
inline constexpr const char* kPostgresSchema8Undone =
    "DROP INDEX highlights_user_changes; ALTER TABLE highlights DROP COLUMN change_seq; "
    "DROP TABLE highlight_change_counters, highlight_deletions; ";

class StoreTest : public ::testing::TestWithParam<StoreFactory> {
protected:
    void SetUp() override { store_ = GetParam().open(dir_); }
    TempDir dir_;
    std::unique_ptr<Store> store_;
};

} // namespace lumiquill::server::testing
