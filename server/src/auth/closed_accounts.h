#pragma once
// Session tokens of deleted accounts. A session token stays valid by its signature until it expires, so
// after an account is deleted its earlier tokens would still open the (now empty) account and write to it
// again. Once an account is closed here, every token of it issued at or before that second is refused;
// tokens issued later pass (with a hosted identity service the sign-in account outlives the deletion and
// may sign in anew). Closures are kept for a day, far longer than a session token lives. Held in memory:
// another instance on the same database learns of a deletion only when the token expires (a minute).
// Safe from many threads.

#include "auth/clock.h"
#include "auth/session_verifier.h"

#include <chrono>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace lumiquill::server::auth {

class ClosedAccounts : public SessionVerifier {
public:
    explicit ClosedAccounts(std::shared_ptr<const SessionVerifier> inner, Clock clock = systemClock());

    void close(const std::string& userId);

    std::optional<Principal> verify(std::string_view authorizationHeader) const override;
    std::optional<Principal> verifyKnown(std::string_view authorizationHeader) const override;

private:
    std::optional<Principal> unlessClosed(std::optional<Principal> principal) const;

    std::shared_ptr<const SessionVerifier> inner_;
    Clock clock_;
    mutable std::shared_mutex mutex_;
    std::unordered_map<std::string, std::chrono::system_clock::time_point> closedAt_;
};

} // namespace lumiquill::server::auth
