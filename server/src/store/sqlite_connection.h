#pragma once
// Thin RAII wrappers over the SQLite C API. Values are always bound as parameters, never spliced
// into SQL text.

#include "store/transaction.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace lumiquill::server::sqlite {

// One use of a prepared statement. A statement from the connection's cache is reset and handed back
// when this ends; any other is finalized.
class Statement {
public:
    Statement(sqlite3* db, std::string_view sql);
    Statement(sqlite3* db, sqlite3_stmt* cached, bool& inUse);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters are numbered from 1, as in SQLite.
    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, double value);
    Statement& bind(int index, const std::optional<std::string>& text);
    Statement& bindInteger(int index, std::optional<std::int64_t> value); // nullopt binds NULL
    // Advances to the next row; false when the statement is done.
    bool step();

    // Columns are numbered from 0.
    std::string text(int column) const;
    std::optional<std::string> optionalText(int column) const;
    std::int64_t integer(int column) const;
    double real(int column) const;
    bool isNull(int column) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    bool* cachedInUse_ = nullptr; // set while this borrows a cached statement
};

class Connection {
public:
    explicit Connection(const std::string& path);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void exec(std::string_view sql); // for fixed SQL without parameters
    void begin(std::string_view sql) { exec(sql); }
    void commit() { exec("COMMIT"); }
    void rollback() { exec("ROLLBACK"); }
    // Each SQL text is compiled once per connection and kept (the texts are the program's own, a
    // bounded set); a text still in use by an outer statement is compiled anew for the inner one.
    Statement prepare(std::string_view sql);
    // Compiled for this use only: for texts built per request (a search's shape follows its query), which
    // would crowd the program's own texts out of the cache.
    Statement prepareOnce(std::string_view sql);
    int changes() const;
    // Makes `transform` callable from SQL as name(text): NULL stays NULL, any other value is read as text.
    // The function is deterministic, so triggers and indexes may use it.
    using TextFunction = std::string (*)(std::string_view);
    void defineTextFunction(const char* name, TextFunction transform);

private:
    struct Cached {
        sqlite3_stmt* statement = nullptr;
        bool inUse = false;
    };

    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, Cached> statements_;
};

// The shared transaction helper, begun as SQLite needs: Immediate takes the write lock at once, so a
// read-then-write transaction cannot fail halfway for a lock another writer took meanwhile.
class Transaction : public TransactionOf<Connection> {
public:
    enum class Mode { Deferred, Immediate };
    Transaction(Connection& connection, Mode mode)
        : TransactionOf(connection, mode == Mode::Immediate ? "BEGIN IMMEDIATE" : "BEGIN") {}
};

} // namespace lumiquill::server::sqlite
