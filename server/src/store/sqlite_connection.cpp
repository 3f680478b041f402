/*
 * Opens a SQLite database, runs SQL on it and turns SQLite's error codes into StoreError. A caller
 * prepares a statement, binds its values, steps through the rows and reads the columns of the
 * current one; the statement's destructor then finalizes it or frees it for the next use.
 * Statements point into their connection, so they must end before it does. The connection is
 * opened without SQLite's own mutex, so two threads must not use it at the same time.
 */
#include "store/sqlite_connection.h"

#include "store/store.h"

#include <sqlite3.h>

namespace lumiquill::server::sqlite {
namespace {

// Call this straight after the failure: sqlite3_errmsg describes the connection's latest call, and
// another one would replace the message.
[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    throw StoreError(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

} // namespace

Statement::Statement(sqlite3* db, std::string_view sql)
    : db_(db) {
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK) {
        fail(db, "prepare");
    }
}

// `inUse` lives in the connection's map. The pointer stays good because entries are not erased and
// an unordered_map keeps its elements in place when it grows.
Statement::Statement(sqlite3* db, sqlite3_stmt* cached, bool& inUse)
    : db_(db)
    , stmt_(cached)
    , cachedInUse_(&inUse) {
    inUse = true;
}

Statement::~Statement() {
    if (!cachedInUse_) {
        sqlite3_finalize(stmt_);
        return;
    }
    // Ends any read it still holds open and forgets the values, ready for the next use.
    sqlite3_reset(stmt_);
    // A reset alone keeps the bound values, and a parameter left unbound next time would silently
    // reuse the old one.
    sqlite3_clear_bindings(stmt_);
    *cachedInUse_ = false;
}

Statement& Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so a temporary string may be bound.
    if (sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK) {
        fail(db_, "bind");
    }
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) {
        fail(db_, "bind");
    }
    return *this;
}

// An empty string is bound as empty text, not as NULL; only nullopt gives NULL.
Statement& Statement::bind(int index, const std::optional<std::string>& text) {
    if (text) {
        return bind(index, std::string_view(*text));
    }
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) {
        fail(db_, "bind");
    }
    return *this;
}

Statement& Statement::bindInteger(int index, std::optional<std::int64_t> value) {
    if (value) {
        return bind(index, *value);
    }
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) {
        fail(db_, "bind");
    }
    return *this;
}

Statement& Statement::bind(int index, double value) {
    if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK) {
        fail(db_, "bind");
    }
    return *this;
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

// A write without RETURNING gives false when it has succeeded, so its callers can ignore the
// result; errors throw.
bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    fail(db_, "step");
}

std::string Statement::text(int column) const {
    // The text is fetched before its size, since fetching may convert the value and change its
    // length. NULL comes back as an empty string; optionalText keeps the two apart.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                 : std::string();
}

std::optional<std::string> Statement::optionalText(int column) const {
    if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) {
        return std::nullopt;
    }
    return text(column);
}

// NULL reads as 0, so a column where that matters needs isNull or COALESCE in the query.
std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

double Statement::real(int column) const {
    return sqlite3_column_double(stmt_, column);
}

Connection::Connection(const std::string& path) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        // A failed open can still leave a handle. It holds the message, so the text is copied
        // before the handle is closed.
        const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError("cannot open " + path + ": " + message);
    }
    // Wait for other connections' write locks instead of failing at once.
    sqlite3_busy_timeout(db_, 5000);
    // SQLite keeps this setting per connection, so it has to be set on each one.
    exec("PRAGMA foreign_keys = ON");
    // A commit is on disk before the client hears 201, even if the process is killed right after.
    exec("PRAGMA synchronous = FULL");
}

Connection::~Connection() {
    // Statements go first: sqlite3_close refuses to close a connection that still has any.
    for (auto& [sql, cached] : statements_) {
        sqlite3_finalize(cached.statement);
    }
    sqlite3_close(db_);
}

Statement Connection::prepare(std::string_view sql) {
    // Far more than the program's texts; a bound all the same, should one ever be built from data.
    constexpr std::size_t kMaxCached = 128;
    auto it = statements_.find(std::string(sql));
    if (it == statements_.end() && statements_.size() < kMaxCached) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                               &statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement);
            fail(db_, "prepare");
        }
        it = statements_.emplace(std::string(sql), Cached{statement, false}).first;
    }
    // Reached with no entry when the cache is full: the text is then compiled for this one use,
    // and nothing is evicted.
    if (it == statements_.end() || it->second.inUse) {
        return Statement(db_, sql);
    }
    return Statement(db_, it->second.statement, it->second.inUse);
}

void Connection::exec(std::string_view sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errmsg(db_);
        sqlite3_free(error);
        throw StoreError("exec: " + message);
    }
}

Statement Connection::prepareOnce(std::string_view sql) {
    return Statement(db_, sql);
}

namespace {

void callTextFunction(sqlite3_context* context, int, sqlite3_value** values) {
    if (sqlite3_value_type(values[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
    const auto size = static_cast<std::size_t>(sqlite3_value_bytes(values[0]));
    const auto transform = reinterpret_cast<Connection::TextFunction>(sqlite3_user_data(context));
    // An exception must not pass through SQLite's C code, so it becomes an error of the SQL
    // statement that made the call.
    try {
        const std::string result = transform(std::string_view(bytes ? bytes : "", bytes ? size : 0));
        sqlite3_result_text(context, result.data(), static_cast<int>(result.size()), SQLITE_TRANSIENT);
    } catch (const std::exception& error) {
        sqlite3_result_error(context, error.what(), -1);
    }
}

} // namespace

// The function exists on this connection alone, so every connection whose SQL or triggers call it
// must define it. `transform` must depend on its argument only, as SQLite may reuse a result.
void Connection::defineTextFunction(const char* name, TextFunction transform) {
    if (sqlite3_create_function_v2(db_, name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                   reinterpret_cast<void*>(transform), callTextFunction, nullptr, nullptr,
                                   nullptr) != SQLITE_OK) {
        fail(db_, "define function");
    }
}

// Counts the rows of the latest INSERT, UPDATE or DELETE, so read it before running another write.
int Connection::changes() const {
    return sqlite3_changes(db_);
}

} // namespace lumiquill::server::sqlite
