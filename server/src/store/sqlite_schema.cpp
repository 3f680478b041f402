#include "store/sqlite_schema.h"

#include "store/sqlite_connection.h"

#include <array>
#include <string_view>

namespace lumiquill::server::sqlite {
namespace {

// Append only: a released migration never changes, a new schema change is a new entry.
constexpr std::array<std::string_view, 1> kMigrations = {
    R"sql(
CREATE TABLE highlights (
    id          TEXT PRIMARY KEY,
    user_id     TEXT NOT NULL,
    content     TEXT NOT NULL,
    created_at  INTEGER NOT NULL,
    source      TEXT,
    comment     TEXT,
    tags        TEXT NOT NULL,
    categories  TEXT NOT NULL,
    processed   INTEGER NOT NULL,
    received_at INTEGER NOT NULL,
    dedupe_key  TEXT NOT NULL
);
CREATE UNIQUE INDEX highlights_user_dedupe ON highlights(user_id, dedupe_key);
CREATE INDEX highlights_user_created ON highlights(user_id, created_at);
CREATE TABLE highlight_categories (
    highlight_id TEXT NOT NULL REFERENCES highlights(id) ON DELETE CASCADE,
    position     INTEGER NOT NULL,
    code         TEXT NOT NULL,
    family       TEXT NOT NULL,
    PRIMARY KEY (highlight_id, position)
);
CREATE TABLE daily_usage (
    user_id    TEXT NOT NULL,
    day        TEXT NOT NULL,
    highlights INTEGER NOT NULL DEFAULT 0,
    summaries  INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (user_id, day)
);
CREATE TABLE notification_settings (
    user_id   TEXT PRIMARY KEY,
    email     TEXT NOT NULL,
    frequency TEXT NOT NULL,
    start_at  INTEGER NOT NULL,
    enabled   INTEGER NOT NULL
);
CREATE TABLE support_messages (
    id          TEXT PRIMARY KEY,
    user_id     TEXT NOT NULL,
    kind        TEXT NOT NULL,
    fields      TEXT NOT NULL,
    received_at INTEGER NOT NULL
);
CREATE INDEX support_messages_user ON support_messages(user_id);
)sql",
};

int currentVersion(Connection& connection) {
    auto query = connection.prepare("SELECT COALESCE(MAX(version), 0) FROM schema_version");
    query.step();
    return static_cast<int>(query.integer(0));
}

} // namespace

int migrate(Connection& connection) {
    connection.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER PRIMARY KEY)");
    for (;;) {
        Transaction tx(connection, Transaction::Mode::Immediate);
        const int version = currentVersion(connection);
        if (version >= static_cast<int>(kMigrations.size())) {
            return version;
        }
        connection.exec(kMigrations[static_cast<std::size_t>(version)]);
        connection.prepare("INSERT INTO schema_version (version) VALUES (?1)")
            .bind(1, std::int64_t{version + 1})
            .step();
        tx.commit();
    }
}

} // namespace lumiquill::server::sqlite
