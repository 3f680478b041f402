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
    std::erase_if(closedAt_, [&](const auto& entry) { return now - entry.second > kKeptFor; });
    closedAt_[userId] = now;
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
    if (closedAt_.empty()) {
        return principal;
    }
    const auto closed = closedAt_.find(principal->userId);
    if (closed == closedAt_.end()) {
        return principal;
    }
    const auto closedSecond =
        std::chrono::duration_cast<std::chrono::seconds>(closed->second.time_since_epoch());
    if (principal->issuedAt <= closedSecond.count()) {
        return std::nullopt;
    }
    return principal;
}

} // namespace lumiquill::server::auth
