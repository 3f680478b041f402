#include "identity/sign_in_throttle.h"

#include <algorithm>
#include <tuple>

namespace lumiquill::server::identity {
namespace {

constexpr std::size_t kPruneAbove = 10'000; // entries kept before expired ones are swept

long long secondsUntil(std::chrono::system_clock::time_point then,
                       std::chrono::system_clock::time_point now) {
    const auto left = std::chrono::ceil<std::chrono::seconds>(then - now).count();
    return std::max<long long>(1, left);
}

} // namespace

SignInThrottle::SignInThrottle(ThrottlePolicy policy, auth::Clock clock)
    : policy_(policy)
    , clock_(std::move(clock)) {}

SignInThrottle::Entry& SignInThrottle::entry(std::map<std::string, Entry>& entries, const std::string& key,
                                             Time now) {
    if (entries.size() > kPruneAbove) {
        std::erase_if(entries, [&](const auto& item) {
            const Entry& e = item.second;
            return e.lockedUntil < now && e.firstFailure + policy_.window < now;
        });
    }
    Entry& found = entries[key];
    const bool lockOver = found.lockedUntil != Time{} && found.lockedUntil <= now;
    const bool windowOver = found.lockedUntil == Time{} && found.firstFailure + policy_.window < now;
    if (lockOver || windowOver) {
        found = Entry{};
    }
    return found;
}

SignInThrottle::Decision SignInThrottle::admitOne(Entry& e, int freeFailures, bool lockable, Time now) {
    if (e.lockedUntil > now) {
        return {Verdict::Locked, secondsUntil(e.lockedUntil, now)};
    }
    if (e.failures < freeFailures) {
        return {};
    }
    const int doublings = std::min(e.failures - freeFailures, 16);
    const auto backOff =
        std::min<std::chrono::seconds>(std::chrono::seconds(1LL << doublings), policy_.maxBackOff);
    if (now >= e.lastFailure + backOff) {
        return {};
    }
    countStrike(e, lockable, now);
    if (e.lockedUntil > now) {
        return {Verdict::Locked, secondsUntil(e.lockedUntil, now)};
    }
    return {Verdict::BackOff, secondsUntil(e.lastFailure + backOff, now)};
}

void SignInThrottle::countStrike(Entry& e, bool lockable, Time now) {
    if (e.strikes == 0) {
        e.firstFailure = now;
    }
    ++e.strikes;
    if (lockable && e.strikes >= policy_.lockAfterFailures) {
        e.lockedUntil = now + policy_.lockFor;
    }
}

SignInThrottle::Decision SignInThrottle::admit(const std::string& account, const std::string& source) {
    std::lock_guard lock(mutex_);
    const Time now = clock_();
    // The account first: a locked account is answered user_locked whatever the source.
    Decision decision = admitOne(entry(accounts_, account, now), policy_.freeFailures, true, now);
    if (decision.verdict != Verdict::Allowed) {
        return decision;
    }
    return admitOne(entry(sources_, source, now), policy_.sourceFreeFailures, false, now);
}

void SignInThrottle::failed(const std::string& account, const std::string& source) {
    std::lock_guard lock(mutex_);
    const Time now = clock_();
    for (auto [entries, key, lockable] :
         {std::tuple{&accounts_, &account, true}, {&sources_, &source, false}}) {
        Entry& e = entry(*entries, *key, now);
        countStrike(e, lockable, now);
        ++e.failures;
        e.lastFailure = now;
    }
}

void SignInThrottle::succeeded(const std::string& account) {
    std::lock_guard lock(mutex_);
    accounts_.erase(account);
}

SignInThrottle::Decision SignInThrottle::admitCodeMail(const std::string& address,
                                                       const std::string& attempt) {
    std::lock_guard lock(mutex_);
    const Time now = clock_();
    const Time hourAgo = now - std::chrono::hours(1);
    if (mails_.size() > kPruneAbove) {
        std::erase_if(mails_, [&](const auto& item) { return item.second.back() < hourAgo; });
    }
    auto& byAddress = mails_["to:" + address];
    auto& byAttempt = mails_["for:" + attempt];
    for (auto* times : {&byAddress, &byAttempt}) {
        std::erase_if(*times, [&](Time t) { return t < hourAgo; });
    }
    const auto full = [&](const std::vector<Time>& times, int max) {
        return static_cast<int>(times.size()) >= max;
    };
    if (full(byAddress, policy_.codesPerAddress) || full(byAttempt, policy_.codesPerAttempt)) {
        const Time oldest = std::min(full(byAddress, policy_.codesPerAddress) ? byAddress.front() : now,
                                     full(byAttempt, policy_.codesPerAttempt) ? byAttempt.front() : now);
        return {Verdict::BackOff, secondsUntil(oldest + std::chrono::hours(1), now)};
    }
    byAddress.push_back(now);
    byAttempt.push_back(now);
    return {};
}

} // namespace lumiquill::server::identity
