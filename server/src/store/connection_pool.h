/*
 * Idle connections wait in a vector behind one mutex; acquire() takes one out and wraps it in a
 * move-only Lease, whose destructor puts it back and wakes a waiter. The pool starts empty, so
 * until add() has supplied a connection acquire() blocks, with no timeout. A Lease keeps a
 * reference to its pool, so the pool has to outlive every lease.
 */
#pragma once
// A fixed set of database connections shared by the HTTP thread pool: each operation borrows one and
// gives it back when its lease ends, waiting while all are in use.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace lumiquill::server {

template <typename Connection>
class ConnectionPool {
public:
    class Lease {
    public:
        Lease(ConnectionPool& owner, std::unique_ptr<Connection> connection)
            : owner_(owner)
            , connection_(std::move(connection)) {}
        ~Lease() {
            // A moved-from lease holds null and gives nothing back, so a connection returns to the
            // pool once however often its lease is moved.
            if (connection_)
                owner_.giveBack(std::move(connection_));
        }
        Lease(Lease&& other) noexcept
            : owner_(other.owner_)
            , connection_(std::move(other.connection_)) {}
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Connection& operator*() { return *connection_; }
        Connection* operator->() { return connection_.get(); }

    private:
        ConnectionPool& owner_;
        std::unique_ptr<Connection> connection_;
    };

    void add(std::unique_ptr<Connection> connection) { giveBack(std::move(connection)); }

    Lease acquire() {
        std::unique_lock lock(mutex_);
        available_.wait(lock, [this] { return !idle_.empty(); });
        // Taken from the back, so the connection returned last is lent first.
        auto connection = std::move(idle_.back());
        idle_.pop_back();
        return Lease(*this, std::move(connection));
    }

private:
    void giveBack(std::unique_ptr<Connection> connection) {
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(connection));
        available_.notify_one();
    }

    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<std::unique_ptr<Connection>> idle_;
};

} // namespace lumiquill::server
