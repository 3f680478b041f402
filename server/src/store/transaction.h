#pragma once
// One database transaction, for both stores: begun on construction, rolled back at scope exit unless
// committed, so an exception or an early return leaves nothing half done. The connection type gives
// begin(sql), commit() and rollback(), which throw StoreError; each store says how to begin (SQLite
// takes the write lock up front with "BEGIN IMMEDIATE"; PostgreSQL may name an isolation level).

#include "store/store_error.h"

#include <string>
#include <string_view>

namespace lumiquill::server {

template <typename Connection>
class TransactionOf {
public:
    explicit TransactionOf(Connection& connection, std::string_view begin = "BEGIN")
        : connection_(connection) {
        connection_.begin(begin);
    }
    ~TransactionOf() {
        if (open_) {
            try {
                connection_.rollback();
            } catch (const StoreError&) {
                // Already gone: SQLite rolls back by itself on some errors, and a lost PostgreSQL
                // connection takes its transaction along.
            }
        }
    }
    TransactionOf(const TransactionOf&) = delete;
    TransactionOf& operator=(const TransactionOf&) = delete;

    void commit() {
        connection_.commit();
        open_ = false;
    }

    // Runs the last statement and commits, in one round trip where the connection can send both.
    template <typename C = Connection>
    auto runAndCommit(const std::string& sql, const typename C::Params& params = {}) {
        auto result = connection_.runAndCommit(sql, params);
        open_ = false;
        return result;
    }

private:
    Connection& connection_;
    bool open_ = true;
};

} // namespace lumiquill::server
