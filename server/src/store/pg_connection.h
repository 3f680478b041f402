#pragma once
// Thin RAII wrappers over libpq. Every value travels as a text parameter of a prepared statement,
// never spliced into SQL text.

#include "store/transaction.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;

namespace lumiquill::server::pg {

using Param = std::optional<std::string>; // nullopt is SQL NULL
using Params = std::vector<Param>;

// The rows of a finished statement. Values come back in text form.
class Result {
public:
    explicit Result(pg_result* result)
        : result_(result) {}
    ~Result();
    Result(Result&& other) noexcept;
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    Result& operator=(Result&&) = delete;

    int rows() const;
    int affected() const; // rows changed by INSERT/UPDATE/DELETE
    bool isNull(int row, int column) const;
    std::string text(int row, int column) const;
    std::optional<std::string> optionalText(int row, int column) const;
    long long integer(int row, int column) const;
    bool boolean(int row, int column) const;

private:
    pg_result* result_;
};

class Connection {
public:
    using Params = pg::Params;

    // Connects with a libpq connection string or postgresql:// URL. Throws StoreError.
    explicit Connection(const std::string& url);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Starts a transaction with `begin` ("BEGIN ..."). It travels with the next statement instead of
    // costing a round trip of its own; a transaction that ends before any statement sends nothing.
    void begin(std::string_view begin);
    void commit();
    void rollback();
    // Runs fixed SQL without parameters (may hold several statements).
    void exec(std::string_view sql);
    // Prepares the statement on first use on this connection, then runs it. Throws StoreError.
    Result run(const std::string& sql, const Params& params = {});
    // Runs the statement without keeping it prepared: for texts built per request (a search's shape
    // follows its query), planned for the values at hand. Not inside a begun transaction.
    Result runOnce(const std::string& sql, const Params& params);
    // Runs the transaction's last statement and its COMMIT in one round trip. When either fails the
    // transaction is not committed and StoreError is thrown; the owner then rolls back as usual.
    Result runAndCommit(const std::string& sql, const Params& params = {});
    // Reconnects when the server dropped the connection; prepared statements are lost with it.
    void resetIfBroken();

private:
    const std::string& prepared(const std::string& sql, std::size_t paramCount);
    Result pipelined(const std::string& sql, const Params& params, bool commit);
    void endTransaction(std::string_view end);
    void reconnect();

    pg_conn* conn_ = nullptr;
    std::map<std::string, std::string> prepared_; // SQL -> statement name
    std::string pendingBegin_;                    // a begun transaction not yet sent
};

using Transaction = TransactionOf<Connection>;

// Text forms of parameters.
inline Param param(std::int64_t value) {
    return std::to_string(value);
}
inline Param param(bool value) {
    return std::string(value ? "true" : "false");
}

} // namespace lumiquill::server::pg
