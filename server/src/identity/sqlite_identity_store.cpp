/*
 * Keeps the identity records in one SQLite file over a single connection. Each operation takes
 * mutex_, prepares a Statement with its bound values, steps it and copies the columns into a
 * record; the two bulk deletions wrap several statements in a transaction. Records and rows are
 * matched by position, so the schema, the inserts, the column lists and the readers must change
 * together. Errors from preparing or stepping surface as std::runtime_error, except that a
 * constraint violation in insertUser becomes false.
 */
#include "identity/sqlite_identity_store.h"

#include <cstdint>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <variant>

namespace lumiquill::server::identity {

namespace {

// Marks bytes to be bound as BLOB where a std::string would be bound as TEXT. It only borrows
// them, so they must live until the Statement is constructed.
struct Blob {
    std::string_view bytes;
};
using Value = std::variant<std::string, std::int64_t, Blob>;

// One prepared statement; every value reaches SQLite as a bound parameter.
class Statement {
public:
    // Values bind in list order from index 1, so the list must follow the order of the question
    // marks; a numbered ?1 used several times takes one value. If preparation fails, stmt_ stays
    // null and nothing is left to finalize, which matters because a throwing constructor runs no
    // destructor.
    Statement(sqlite3* db, const char* sql, std::initializer_list<Value> values)
        : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
            throw std::runtime_error(std::string("identity store: ") + sqlite3_errmsg(db));
        }
        int index = 1;
        for (const auto& value : values) {
            if (const auto* text = std::get_if<std::string>(&value)) {
                // SQLITE_TRANSIENT makes SQLite copy the bytes at once; the strings in the
                // initializer list are gone when the statement is stepped. The explicit length
                // keeps embedded zero bytes.
                sqlite3_bind_text(stmt_, index, text->data(), static_cast<int>(text->size()),
                                  SQLITE_TRANSIENT);
            } else if (const auto* blob = std::get_if<Blob>(&value)) {
                sqlite3_bind_blob(stmt_, index, blob->bytes.data(), static_cast<int>(blob->bytes.size()),
                                  SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_int64(stmt_, index, std::get<std::int64_t>(value));
            }
            ++index;
        }
    }
    // Callers declare the Statement after the lock, so it is finalized before the mutex is
    // released.
    ~Statement() { sqlite3_finalize(stmt_); }
    // A copy would finalize the same handle twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // true while a row is available.
    bool step() {
        // A write without result rows is complete after one call. A query yields one row per call,
        // and its columns must be read before the next.
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) {
            return true;
        }
        if (rc != SQLITE_DONE) {
            throw std::runtime_error(std::string("identity store: ") + sqlite3_errmsg(db_));
        }
        return false;
    }
    // Runs a statement that may violate a UNIQUE constraint; false when it did.
    bool stepUnlessConstraint() {
        const int rc = sqlite3_step(stmt_);
        // Other constraints report this code as well: in insertUser a duplicate id gives false
        // just as a duplicate e-mail address does.
        if (rc == SQLITE_CONSTRAINT) {
            return false;
        }
        if (rc != SQLITE_DONE) {
            throw std::runtime_error(std::string("identity store: ") + sqlite3_errmsg(db_));
        }
        return true;
    }
    std::string text(int column) const {
        // Reading as a blob serves TEXT and BLOB columns alike and keeps zero bytes. SQLite
        // returns a null pointer for a zero-length blob, which becomes an empty string here.
        const void* data = sqlite3_column_blob(stmt_, column);
        const int size = sqlite3_column_bytes(stmt_, column);
        return data ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
    }
    std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Runs one or more statements separated by semicolons, with no parameters, so values from a caller
// must go through Statement instead.
void execute(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // The message is copied before sqlite3_free releases the buffer it came from.
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("identity store: " + message);
    }
}

// The inserts name no columns, so column order here is the order of their value lists. IF NOT
// EXISTS leaves a table that already exists as it is, so editing a definition does not alter
// existing files. No foreign keys are declared: deleteUser and pruneClients remove dependent rows
// themselves. Absent strings are stored as empty text, as the columns are NOT NULL. The sessions
// index covers both the filter and the created_at order of sessionsOfClient.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS users (
  id TEXT PRIMARY KEY, email_id TEXT NOT NULL, email TEXT NOT NULL UNIQUE, password_hash TEXT NOT NULL,
  first_name TEXT NOT NULL, last_name TEXT NOT NULL, image_id TEXT NOT NULL,
  created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL, last_sign_in_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS clients (
  id TEXT PRIMARY KEY, rotating_token TEXT NOT NULL, previous_rotating_token TEXT NOT NULL,
  last_active_session_id TEXT NOT NULL, sign_in_id TEXT NOT NULL, sign_up_id TEXT NOT NULL,
  created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS sessions (
  id TEXT PRIMARY KEY, client_id TEXT NOT NULL, user_id TEXT NOT NULL, status TEXT NOT NULL,
  created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL, last_active_at INTEGER NOT NULL,
  expire_at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS sessions_by_client ON sessions (client_id, created_at);
CREATE TABLE IF NOT EXISTS sign_ins (
  id TEXT PRIMARY KEY, client_id TEXT NOT NULL, identifier TEXT NOT NULL, user_id TEXT NOT NULL,
  status TEXT NOT NULL, code_hash TEXT NOT NULL, code_expire_at INTEGER NOT NULL, code_attempts INTEGER NOT NULL,
  created_session_id TEXT NOT NULL, created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS sign_ups (
  id TEXT PRIMARY KEY, client_id TEXT NOT NULL, email TEXT NOT NULL, password_hash TEXT NOT NULL,
  status TEXT NOT NULL, verification_status TEXT NOT NULL, code_hash TEXT NOT NULL,
  code_expire_at INTEGER NOT NULL, code_attempts INTEGER NOT NULL, created_user_id TEXT NOT NULL,
  created_session_id TEXT NOT NULL, created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS images (
  id TEXT PRIMARY KEY, user_id TEXT NOT NULL, content_type TEXT NOT NULL, data BLOB NOT NULL,
  created_at INTEGER NOT NULL);
)sql";

// readUser picks columns by number, so this order must match its indexes and the field order of
// UserRecord.
constexpr const char* kUserColumns = "id, email_id, email, password_hash, first_name, last_name, image_id, "
                                     "created_at, updated_at, last_sign_in_at";

UserRecord readUser(const Statement& s) {
    return UserRecord{s.text(0), s.text(1), s.text(2),    s.text(3),    s.text(4),
                      s.text(5), s.text(6), s.integer(7), s.integer(8), s.integer(9)};
}

SessionRecord readSession(const Statement& s) {
    return SessionRecord{s.text(0),    s.text(1),    s.text(2),    s.text(3),
                         s.integer(4), s.integer(5), s.integer(6), s.integer(7)};
}

// Ends in a space because callers append their WHERE clause directly; the column order is the one
// readSession expects.
constexpr const char* kSessionSelect = "SELECT id, client_id, user_id, status, created_at, updated_at, "
                                       "last_active_at, expire_at FROM sessions ";

} // namespace

SqliteIdentityStore::SqliteIdentityStore(const std::filesystem::path& file) {
    if (sqlite3_open_v2(file.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 usually hands back a handle even when it fails; it supplies the message
        // and must still be closed. It is null only when memory ran out, and closing null does
        // nothing.
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw std::runtime_error("identity store: cannot open " + file.string() + ": " + message);
    }
    // When another connection holds a lock, SQLite retries for up to 5 seconds before the call
    // fails.
    sqlite3_busy_timeout(db_, 5000);
    // The destructor does not run when a constructor throws, so the handle has to be closed here.
    try {
        // In WAL mode, synchronous=FULL syncs the log at each commit, so a committed change
        // survives a power loss; NORMAL could lose the latest ones.
        execute(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
        createSchema();
    } catch (...) {
        sqlite3_close(db_);
        throw;
    }
}

SqliteIdentityStore::~SqliteIdentityStore() {
    sqlite3_close(db_);
}

void SqliteIdentityStore::createSchema() {
    execute(db_, kSchema);
}

bool SqliteIdentityStore::insertUser(const UserRecord& u) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "INSERT INTO users VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {u.id, u.emailId, u.email, u.passwordHash, u.firstName, u.lastName, u.imageId, u.createdAt,
                 u.updatedAt, u.lastSignInAt});
    return s.stepUnlessConstraint();
}

// An unknown id changes no row and raises no error. Changing the e-mail address to one already in
// use violates UNIQUE and throws from step(), unlike insertUser, which returns false.
void SqliteIdentityStore::updateUser(const UserRecord& u) {
    std::lock_guard lock(mutex_);
    Statement s(db_,
                "UPDATE users SET email_id = ?, email = ?, password_hash = ?, first_name = ?, last_name = ?, "
                "image_id = ?, created_at = ?, updated_at = ?, last_sign_in_at = ? WHERE id = ?",
                {u.emailId, u.email, u.passwordHash, u.firstName, u.lastName, u.imageId, u.createdAt,
                 u.updatedAt, u.lastSignInAt, u.id});
    s.step();
}

// Takes the lock itself, so userById and userByEmail must not hold it when they call.
std::optional<UserRecord> SqliteIdentityStore::userWhere(const char* column, const std::string& value) {
    std::lock_guard lock(mutex_);
    // column is one of two literals chosen below, never outside input.
    const std::string sql = std::string("SELECT ") + kUserColumns + " FROM users WHERE " + column + " = ?";
    Statement s(db_, sql.c_str(), {value});
    return s.step() ? std::optional(readUser(s)) : std::nullopt;
}

std::optional<UserRecord> SqliteIdentityStore::userById(const std::string& id) {
    return userWhere("id", id);
}

// The column compares byte by byte, so the caller must pass the address in lower case, as it is
// stored.
std::optional<UserRecord> SqliteIdentityStore::userByEmail(const std::string& email) {
    return userWhere("email", email);
}

void SqliteIdentityStore::saveClient(const ClientRecord& c) {
    std::lock_guard lock(mutex_);
    // REPLACE deletes the old row and inserts a new one, so the record must be complete: a field
    // left empty overwrites the stored value. The other save methods work the same way.
    Statement s(db_, "INSERT OR REPLACE INTO clients VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                {c.id, c.rotatingToken, c.previousRotatingToken, c.lastActiveSessionId, c.signInId,
                 c.signUpId, c.createdAt, c.updatedAt});
    s.step();
}

std::optional<ClientRecord> SqliteIdentityStore::clientById(const std::string& id) {
    std::lock_guard lock(mutex_);
    Statement s(db_,
                "SELECT id, rotating_token, previous_rotating_token, last_active_session_id, sign_in_id, "
                "sign_up_id, created_at, updated_at FROM clients WHERE id = ?",
                {id});
    if (!s.step()) {
        return std::nullopt;
    }
    return ClientRecord{s.text(0), s.text(1), s.text(2),    s.text(3),
                        s.text(4), s.text(5), s.integer(6), s.integer(7)};
}

void SqliteIdentityStore::saveSession(const SessionRecord& r) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "INSERT OR REPLACE INTO sessions VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                {r.id, r.clientId, r.userId, r.status, r.createdAt, r.updatedAt, r.lastActiveAt, r.expireAt});
    s.step();
}

std::optional<SessionRecord> SqliteIdentityStore::sessionById(const std::string& id) {
    std::lock_guard lock(mutex_);
    // The joined SQL is a temporary that lasts until the end of this declaration, which is long
    // enough because the constructor prepares it.
    Statement s(db_, (std::string(kSessionSelect) + "WHERE id = ?").c_str(), {id});
    return s.step() ? std::optional(readSession(s)) : std::nullopt;
}

std::vector<SessionRecord> SqliteIdentityStore::sessionsOfClient(const std::string& clientId) {
    std::lock_guard lock(mutex_);
    // rowid settles the order of sessions created in the same millisecond.
    Statement s(db_, (std::string(kSessionSelect) + "WHERE client_id = ? ORDER BY created_at, rowid").c_str(),
                {clientId});
    std::vector<SessionRecord> sessions;
    while (s.step()) {
        sessions.push_back(readSession(s));
    }
    return sessions;
}

void SqliteIdentityStore::saveSignIn(const SignInRecord& r) {
    std::lock_guard lock(mutex_);
    // The nested EmailCode is flattened into three columns, code_hash, code_expire_at and
    // code_attempts, which signInById puts together again.
    Statement s(db_, "INSERT OR REPLACE INTO sign_ins VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {r.id, r.clientId, r.identifier, r.userId, r.status, r.code.codeHash, r.code.expireAt,
                 std::int64_t{r.code.attempts}, r.createdSessionId, r.createdAt, r.updatedAt});
    s.step();
}

std::optional<SignInRecord> SqliteIdentityStore::signInById(const std::string& id) {
    std::lock_guard lock(mutex_);
    Statement s(
        db_,
        "SELECT id, client_id, identifier, user_id, status, code_hash, code_expire_at, code_attempts, "
        "created_session_id, created_at, updated_at FROM sign_ins WHERE id = ?",
        {id});
    if (!s.step()) {
        return std::nullopt;
    }
    // Columns 5 to 7 rebuild the EmailCode. The attempts were stored from an int, so the cast back
    // loses nothing.
    return SignInRecord{
        s.text(0), s.text(1),    s.text(2),
        s.text(3), s.text(4),    EmailCode{s.text(5), s.integer(6), static_cast<int>(s.integer(7))},
        s.text(8), s.integer(9), s.integer(10)};
}

void SqliteIdentityStore::saveSignUp(const SignUpRecord& r) {
    std::lock_guard lock(mutex_);
    // Thirteen values in table order; the e-mail code fills positions 7 to 9, which signUpById
    // reads as columns 6 to 8 because result columns count from 0.
    Statement s(db_, "INSERT OR REPLACE INTO sign_ups VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {r.id, r.clientId, r.email, r.passwordHash, r.status, r.verificationStatus, r.code.codeHash,
                 r.code.expireAt, std::int64_t{r.code.attempts}, r.createdUserId, r.createdSessionId,
                 r.createdAt, r.updatedAt});
    s.step();
}

std::optional<SignUpRecord> SqliteIdentityStore::signUpById(const std::string& id) {
    std::lock_guard lock(mutex_);
    Statement s(db_,
                "SELECT id, client_id, email, password_hash, status, verification_status, code_hash, "
                "code_expire_at, code_attempts, created_user_id, created_session_id, created_at, updated_at "
                "FROM sign_ups WHERE id = ?",
                {id});
    if (!s.step()) {
        return std::nullopt;
    }
    return SignUpRecord{s.text(0),
                        s.text(1),
                        s.text(2),
                        s.text(3),
                        s.text(4),
                        s.text(5),
                        EmailCode{s.text(6), s.integer(7), static_cast<int>(s.integer(8))},
                        s.text(9),
                        s.text(10),
                        s.integer(11),
                        s.integer(12)};
}

void SqliteIdentityStore::insertImage(const ImageRecord& r) {
    std::lock_guard lock(mutex_);
    // A plain INSERT: an id that already exists throws instead of replacing the image. Blob
    // borrows r.data, which outlives the constructor's copy.
    Statement s(db_, "INSERT INTO images VALUES (?, ?, ?, ?, ?)",
                {r.id, r.userId, r.contentType, Blob{r.data}, r.createdAt});
    s.step();
}

// Deleting an id that does not exist is not an error.
void SqliteIdentityStore::deleteImage(const std::string& id) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "DELETE FROM images WHERE id = ?", {id});
    s.step();
}

void SqliteIdentityStore::deleteUser(const std::string& userId) {
    std::lock_guard lock(mutex_);
    // IMMEDIATE takes the write lock at the start, so any wait for another writer happens here and
    // not halfway through the deletions.
    execute(db_, "BEGIN IMMEDIATE");
    try {
        // Clients must go first, since their condition reads the sessions that the second
        // statement deletes. If a client holds sessions of users A and B, deleting A keeps the
        // client and removes only A's session; a client with sessions of A alone goes. ?1 stands
        // for the same bound user id wherever it appears.
        for (const char* sql : {
                 "DELETE FROM clients WHERE id IN (SELECT client_id FROM sessions WHERE user_id = ?1) "
                 "AND id NOT IN (SELECT client_id FROM sessions WHERE user_id <> ?1)",
                 "DELETE FROM sessions WHERE user_id = ?1",
                 "DELETE FROM sign_ins WHERE user_id = ?1",
                 "DELETE FROM sign_ups WHERE created_user_id = ?1",
                 "DELETE FROM images WHERE user_id = ?1",
                 "DELETE FROM users WHERE id = ?1",
             }) {
            // Each Statement is finalized at the end of its round, so none is open at COMMIT.
            Statement s(db_, sql, {userId});
            s.step();
        }
        execute(db_, "COMMIT");
    } catch (...) {
        // The result of the rollback is ignored so that the caller gets the original exception.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void SqliteIdentityStore::pruneClients(Millis before) {
    std::lock_guard lock(mutex_);
    execute(db_, "BEGIN IMMEDIATE");
    try {
        // A client whose updated_at equals before stays. Any session row protects its client,
        // whatever its status, since ended and removed sessions keep their rows. NOT IN works here
        // because client_id is NOT NULL; a single NULL in the subquery would stop the condition
        // from matching anything.
        Statement clients(
            db_, "DELETE FROM clients WHERE updated_at < ?1 AND id NOT IN (SELECT client_id FROM sessions)",
            {std::int64_t{before}});
        clients.step();
        // Runs after the clients are gone and finds the orphans by their absence. This also
        // catches sign-ins and sign-ups whose client was removed earlier by deleteUser.
        execute(db_, "DELETE FROM sign_ins WHERE client_id NOT IN (SELECT id FROM clients); "
                     "DELETE FROM sign_ups WHERE client_id NOT IN (SELECT id FROM clients);");
        execute(db_, "COMMIT");
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::optional<ImageRecord> SqliteIdentityStore::imageById(const std::string& id) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT id, user_id, content_type, data, created_at FROM images WHERE id = ?", {id});
    if (!s.step()) {
        return std::nullopt;
    }
    // The image bytes come through text() as well, which reads by length and so keeps binary data
    // whole.
    return ImageRecord{s.text(0), s.text(1), s.text(2), s.text(3), s.integer(4)};
}

} // namespace lumiquill::server::identity
