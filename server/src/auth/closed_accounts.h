#pragma once
// Session tokens of deleted accounts. A session token stays valid by its signature until it expires, so
// after an account is deleted its earlier tokens would still open the (now empty) account and write to it
// again. Once an account is closed here, every token of it issued at or before that second is refused;
// tokens issued later pass (with a hosted identity service the sign-in account outlives the deletion and
// may sign in anew). Closures are kept for a day, far longer than a session token lives.
//
// It also knows each user's requests in progress (enter()), so that closing can wait for those that were
// past the token check already: the account's data is deleted only once nothing it sent before the
// closing can still be stored, and everything it sends afterwards is refused.
//
// Held in memory: another instance on the same database learns of a deletion only when the token expires
// (a minute). Safe from many threads.

#include "auth/clock.h"
#include "auth/session_verifier.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace lumiquill::server::auth {

class ClosedAccounts : public SessionVerifier {
public:
    explicit ClosedAccounts(std::shared_ptr<const SessionVerifier> inner, Clock clock = systemClock());

    void close(const std::string& userId);
    // Closes the account, then waits until none of its requests that entered before is in progress any
    // more, except `own` of them (the caller's request, itself in progress), or until `limit` passed.
    // False when the time ran out.
    bool closeAndDrain(const std::string& userId, int own, std::chrono::milliseconds limit);

    std::optional<Principal> verify(std::string_view authorizationHeader) const override;
    std::optional<Principal> verifyKnown(std::string_view authorizationHeader) const override;
    // Null when the principal's token is of a closed account (closed since it was verified).
    std::shared_ptr<const void> enter(const Principal& principal) const override;

private:
    bool closedFor(const Principal& principal) const; // under mutex_
    std::optional<Principal> unlessClosed(std::optional<Principal> principal) const;
    void leave(const std::string& userId) const;

    std::shared_ptr<const SessionVerifier> inner_;
    Clock clock_;
    mutable std::shared_mutex mutex_;
    mutable std::condition_variable_any left_;
    std::unordered_map<std::string, std::chrono::system_clock::time_point> closedAt_;
    mutable std::unordered_map<std::string, int> inProgress_; // requests per user; no zero entries
    std::unordered_map<std::string, int> draining_;           // closeAndDrain calls waiting, per user
};

} // namespace lumiquill::server::auth
