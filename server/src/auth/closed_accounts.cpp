/*
 * Wraps another verifier and refuses principals whose account was closed after their token was
 * issued. Both verify calls filter the inner verifier's answer; enter checks again and counts the
 * request until its handle is released, which wakes closeAndDrain. One mutex guards the closures,
 * counts and drains.
 */
#include "auth/closed_accounts.h"

#include <mutex>

namespace lumiquill::server::auth {
namespace {

constexpr auto kKeptFor = std::chrono::hours(24);

} // namespace

ClosedAccounts::ClosedAccounts(std::shared_ptr<const SessionVerifier> inner, Clock clock)
    : inner_(std::move(inner))
    , clock_(std::move(clock)) {}

void ClosedAccounts::close(const std::string& userId) {
    const auto now = clock_();
    std::unique_lock lock(mutex_);
    // Expired closures are swept only when an account closes; until then they still refuse.
    std::erase_if(closedAt_, [&](const auto& entry) { return now - entry.second > kKeptFor; });
    closedAt_[userId] = now;
}

bool ClosedAccounts::closeAndDrain(const std::string& userId, int own, std::chrono::milliseconds limit) {
    // Must precede the lock below: close takes the same non-recursive mutex.
    close(userId);
    std::unique_lock lock(mutex_);
    ++draining_[userId];
    // Other drains of the same account wait with their own requests in progress: each counts as own.
    const bool drained = left_.wait_for(lock, limit, [&] {
        const auto found = inProgress_.find(userId);
        // With two drains and own = 1 the bound is 1 - 1 + 2 = 2, so neither waits for the other's
        // request.
        return found == inProgress_.end() || found->second <= own - 1 + draining_[userId];
    });
    if (--draining_[userId] == 0) {
        draining_.erase(userId);
    }
    return drained;
}

std::shared_ptr<const void> ClosedAccounts::enter(const Principal& principal) const {
    {
        std::unique_lock lock(mutex_);
        // Checked again under the same lock that counts the request, so that a closing either sees it
        // in progress or it sees the closing.
        if (closedFor(principal)) {
            return nullptr;
        }
        ++inProgress_[principal.userId];
    }
    // The handle owns nothing; its deleter does the counting down, so this object must outlive it.
    return std::shared_ptr<const void>(static_cast<const void*>(this),
                                       [this, userId = principal.userId](const void*) { leave(userId); });
}

void ClosedAccounts::leave(const std::string& userId) const {
    {
        std::unique_lock lock(mutex_);
        const auto found = inProgress_.find(userId);
        if (found != inProgress_.end() && --found->second == 0) {
            inProgress_.erase(found);
        }
    }
    // Wakes every drain, as drains of different users share this condition variable.
    left_.notify_all();
}

bool ClosedAccounts::closedFor(const Principal& principal) const {
    if (closedAt_.empty()) {
        return false;
    }
    const auto closed = closedAt_.find(principal.userId);
    if (closed == closedAt_.end()) {
        return false;
    }
    // Cut to whole seconds to match issuedAt: after a closing at 100.7 s, a token issued at 100 is
    // refused and one at 101 passes.
    const auto closedSecond =
        std::chrono::duration_cast<std::chrono::seconds>(closed->second.time_since_epoch());
    return principal.issuedAt <= closedSecond.count();
}

std::optional<Principal> ClosedAccounts::verify(std::string_view authorizationHeader) const {
    return unlessClosed(inner_->verify(authorizationHeader));
}

std::optional<Principal> ClosedAccounts::verifyKnown(std::string_view authorizationHeader) const {
    return unlessClosed(inner_->verifyKnown(authorizationHeader));
}

std::optional<Principal> ClosedAccounts::unlessClosed(std::optional<Principal> principal) const {
    if (!principal) {
        return principal;
    }
    std::shared_lock lock(mutex_);
    if (closedFor(*principal)) {
        return std::nullopt;
    }
    return principal;
}

} // namespace lumiquill::server::auth
