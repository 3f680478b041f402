#pragma once
// Commits the writes of many requests together: one synced commit for a group instead of one each.
// The first caller to find no group running leads: it takes every write queued so far, runs each in
// its own savepoint inside one transaction, commits once and wakes the others. A write that throws is
// rolled back alone and its caller gets the exception; the others still commit. Every caller returns
// only after the commit that holds its write, so an acknowledged write is as durable as before.
// Callers waiting to be led hold no connection.

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <stdexcept>

namespace lumiquill::server {

template <typename Connection>
class GroupCommit {
public:
    using Write = std::function<void(Connection&)>;
    struct Hooks {
        std::function<void(Connection&)> begin;             // starts the shared transaction
        std::function<void(Connection&)> commit;            // commits it (the one sync)
        std::function<void(Connection&)> rollback;          // after a failed commit
        std::function<void(Connection&)> savepoint;         // before each write
        std::function<void(Connection&)> releaseSavepoint;  // after a write that succeeded
        std::function<void(Connection&)> rollbackSavepoint; // after a write that threw
    };

    explicit GroupCommit(Hooks hooks)
        : hooks_(std::move(hooks)) {}

    // Runs `write` in the next group; `lease` gives the leader a connection (anything that converts to
    // Connection& while it lives). Rethrows what `write` threw, or the commit's failure.
    template <typename LeaseFunction>
    void run(Write write, LeaseFunction lease) {
        Pending me{std::move(write)};
        std::unique_lock lock(mutex_);
        queue_.push_back(&me);
        while (!me.done) {
            if (leading_) {
                finished_.wait(lock);
                continue;
            }
            leading_ = true;
            std::deque<Pending*> group;
            group.swap(queue_);
            lock.unlock();
            {
                auto connection = lease();
                runGroup(*connection, group);
            }
            lock.lock();
            for (Pending* pending : group) {
                pending->done = true;
            }
            leading_ = false;
            finished_.notify_all();
        }
        if (me.error) {
            std::rethrow_exception(me.error);
        }
    }

private:
    struct Pending {
        Write write;
        std::exception_ptr error;
        bool done = false;
    };

    void runGroup(Connection& db, std::deque<Pending*>& group) {
        try {
            hooks_.begin(db);
        } catch (...) {
            failAll(group, std::current_exception());
            return;
        }
        for (auto it = group.begin(); it != group.end(); ++it) {
            try {
                hooks_.savepoint(db);
                (*it)->write(db);
                hooks_.releaseSavepoint(db);
            } catch (...) {
                (*it)->error = std::current_exception();
                try {
                    hooks_.rollbackSavepoint(db);
                } catch (...) {
                    // The transaction itself is gone (the database may have rolled it back): nothing
                    // of this group may be reported as written.
                    std::deque<Pending*> rest(it, group.end());
                    failAll(rest, (*it)->error);
                    abandon(db, group);
                    return;
                }
            }
        }
        try {
            hooks_.commit(db);
        } catch (...) {
            failAll(group, std::current_exception());
            abandon(db, group);
        }
    }
    void abandon(Connection& db, std::deque<Pending*>& group) {
        for (Pending* pending : group) {
            if (!pending->error) {
                pending->error = std::make_exception_ptr(std::runtime_error("the group's commit failed"));
            }
        }
        try {
            hooks_.rollback(db);
        } catch (...) {
        }
    }
    static void failAll(std::deque<Pending*>& group, const std::exception_ptr& error) {
        for (Pending* pending : group) {
            pending->error = error;
        }
    }

    Hooks hooks_;
    std::mutex mutex_;
    std::condition_variable finished_;
    std::deque<Pending*> queue_;
    bool leading_ = false;
};

} // namespace lumiquill::server
