/*
 * Decides whether a sign-in attempt or a code mail may go ahead. A caller asks admit first and
 * then reports the outcome: failed adds to the pair, account and source tables, which admit reads
 * the next time, and succeeded clears the pair. admitCodeMail works alone on a fourth table of
 * send times and records the mail itself. Each public method takes the one mutex, and the private
 * helpers rely on it being held. Stale entries go when they are looked up or when makeRoom needs
 * space.
 */
#include "identity/sign_in_throttle.h"

#include "util/address_block.h"

#include <algorithm>
#include <tuple>

namespace lumiquill::server::identity {
namespace {

// Below this many entries a table is never swept; above it, once it has doubled since the last sweep.
constexpr std::size_t kSweepAbove = 1'024;

long long secondsUntil(std::chrono::system_clock::time_point then,
                       std::chrono::system_clock::time_point now) {
    // Rounds up, so a client that waits the stated time is not early: 1.2 s left gives 2. The
    // floor of 1 avoids telling it to retry after 0 seconds.
    const auto left = std::chrono::ceil<std::chrono::seconds>(then - now).count();
    return std::max<long long>(1, left);
}

} // namespace

SignInThrottle::SignInThrottle(ThrottlePolicy policy, auth::Clock clock)
    : policy_(policy)
    , clock_(std::move(clock)) {
    // admitCodeMail may add two entries at once, so a limit below 2 could not be kept.
    policy_.maxEntries = std::max<std::size_t>(policy_.maxEntries, 2);
}

bool SignInThrottle::expired(const Entry& e, Time now) const {
    // Once locked, an entry lives exactly as long as its lock, whatever the window says. When the
    // lock ends the whole entry goes, and the failure count starts again from zero.
    if (e.lockedUntil != Time{}) {
        return e.lockedUntil <= now;
    }
    return e.firstFailure + policy_.window < now;
}

template <typename Value, typename Expired, typename Staleness>
void SignInThrottle::makeRoom(Table<Value>& table, std::size_t needed, Expired isExpired,
                              Staleness staleness) {
    auto& items = table.items;
    // Waiting for the table to double spreads the cost of a full sweep over many inserts: if 3,000
    // entries survive, the next sweep comes when the table would pass 6,000, or earlier at
    // maxEntries.
    if (items.size() + needed > std::max(table.sweepAt, kSweepAbove) ||
        items.size() + needed > policy_.maxEntries) {
        std::erase_if(items, [&](const auto& item) { return isExpired(item.second); });
        table.sweepAt = 2 * items.size();
    }
    // Each round scans the whole table for one victim, which happens only while the table is full
    // of live entries.
    while (!items.empty() && items.size() + needed > policy_.maxEntries) {
        const auto stalest = std::min_element(items.begin(), items.end(), [&](const auto& a, const auto& b) {
            return staleness(a.second) < staleness(b.second);
        });
        items.erase(stalest);
    }
}

SignInThrottle::Entry* SignInThrottle::find(Table<Entry>& table, const std::string& key, Time now) {
    const auto found = table.items.find(key);
    if (found == table.items.end()) {
        return nullptr;
    }
    if (expired(found->second, now)) {
        table.items.erase(found);
        return nullptr;
    }
    return &found->second;
}

SignInThrottle::Entry& SignInThrottle::obtain(Table<Entry>& table, const std::string& key, Time now) {
    if (Entry* live = find(table, key, now)) {
        return *live;
    }
    // When full, the entries that say least go first: unlocked before locked, then the longest quiet.
    makeRoom(
        table, 1, [&](const Entry& e) { return expired(e, now); },
        [&](const Entry& e) { return std::tuple(e.lockedUntil > now, e.lastFailure); });
    // Room is made before inserting, so the new entry cannot be evicted by its own arrival.
    return table.items[key];
}

SignInThrottle::Decision SignInThrottle::admitOne(Entry* e, int freeFailures, bool lockable, Time now) {
    if (!e) {
        return {};
    }
    // A locked entry gains no strike here, so asking again does not prolong the lock.
    if (e->lockedUntil > now) {
        return {Verdict::Locked, secondsUntil(e->lockedUntil, now)};
    }
    if (e->failures < freeFailures) {
        return {};
    }
    // With 5 free failures, the 5th failure brings a wait of 1 s, the 6th 2 s and the 10th 32 s;
    // the 11th would give 64 s and is cut to maxBackOff, 60 s. The limit of 16 keeps the shift in
    // range however high the count grows.
    const int doublings = std::min(e->failures - freeFailures, 16);
    const auto backOff =
        std::min<std::chrono::seconds>(std::chrono::seconds(1LL << doublings), policy_.maxBackOff);
    if (now >= e->lastFailure + backOff) {
        return {};
    }
    // May set the lock at this very refusal, hence the second look at lockedUntil. A lockAfter of
    // 0 counts the strike but sets no lock.
    countStrike(*e, lockable ? policy_.lockAfterFailures : 0, now);
    if (e->lockedUntil > now) {
        return {Verdict::Locked, secondsUntil(e->lockedUntil, now)};
    }
    return {Verdict::BackOff, secondsUntil(e->lastFailure + backOff, now)};
}

void SignInThrottle::countStrike(Entry& e, int lockAfter, Time now) {
    // The window runs from the first strike and is not moved by later ones.
    if (e.strikes == 0) {
        e.firstFailure = now;
    }
    ++e.strikes;
    if (lockAfter > 0 && e.strikes >= lockAfter) {
        e.lockedUntil = now + policy_.lockFor;
    }
}

SignInThrottle::Decision SignInThrottle::admit(const std::string& account, const std::string& source) {
    std::lock_guard lock(mutex_);
    const Time now = clock_();
    const std::string from = addressBlock(source);
    // An account locked over all sources is answered user_locked whatever the source; refusals do not
    // count towards that lock, or one source could bring it about by hammering alone.
    if (const Entry* whole = find(accounts_, account, now); whole && whole->lockedUntil > now) {
        return {Verdict::Locked, secondsUntil(whole->lockedUntil, now)};
    }
    // A refusal for the pair returns before the source entry is consulted, so it adds no strike
    // there.
    Decision decision = admitOne(find(pairs_, account + '\n' + from, now), policy_.freeFailures, true, now);
    if (decision.verdict != Verdict::Allowed) {
        return decision;
    }
    return admitOne(find(sources_, from, now), policy_.sourceFreeFailures, false, now);
}

void SignInThrottle::failed(const std::string& account, const std::string& source) {
    std::lock_guard lock(mutex_);
    const Time now = clock_();
    const std::string from = addressBlock(source);
    const std::string pairKey = account + '\n' + from;
    // The tuples hold pointers, so the loop changes the real tables and copies no keys. The 0 for
    // sources_ means no lock.
    for (auto [table, key, lockAfter] : {std::tuple{&pairs_, &pairKey, policy_.lockAfterFailures},
                                         {&accounts_, &account, policy_.accountLockAfterFailures},
                                         {&sources_, &from, 0}}) {
        Entry& e = obtain(*table, *key, now);
        countStrike(e, lockAfter, now);
        ++e.failures;
        e.lastFailure = now;
    }
}

void SignInThrottle::succeeded(const std::string& account, const std::string& source) {
    std::lock_guard lock(mutex_);
    // The source's count over all accounts stays too, so one good sign-in does not wipe out its
    // failures elsewhere.
    pairs_.items.erase(account + '\n' + addressBlock(source));
}

SignInThrottle::Decision SignInThrottle::admitCodeMail(const std::string& address,
                                                       const std::string& attempt) {
    std::lock_guard lock(mutex_);
    const Time now = clock_();
    const Time hourAgo = now - std::chrono::hours(1);
    // Both kinds of key share mails_; the prefixes keep an address and an attempt with the same
    // text apart.
    const std::string addressKey = "to:" + address;
    const std::string attemptKey = "for:" + attempt;
    // The send times of the last hour under key; an entry left with none is removed.
    const auto recent = [&](const std::string& key) -> std::vector<Time>* {
        const auto found = mails_.items.find(key);
        if (found == mails_.items.end()) {
            return nullptr;
        }
        // Times are appended in order and erase_if keeps that order, so front() is the oldest and
        // back() the newest.
        std::erase_if(found->second, [&](Time t) { return t < hourAgo; });
        if (found->second.empty()) {
            mails_.items.erase(found);
            return nullptr;
        }
        return &found->second;
    };
    // This pointer survives the second lookup: erasing from an unordered_map leaves references to
    // other elements valid.
    const std::vector<Time>* byAddress = recent(addressKey);
    const std::vector<Time>* byAttempt = recent(attemptKey);
    const auto full = [](const std::vector<Time>* times, int max) {
        return times && static_cast<int>(times->size()) >= max;
    };
    const bool addressFull = full(byAddress, policy_.codesPerAddress);
    const bool attemptFull = full(byAttempt, policy_.codesPerAttempt);
    if (addressFull || attemptFull) {
        const Time oldest =
            std::min(addressFull ? byAddress->front() : now, attemptFull ? byAttempt->front() : now);
        return {Verdict::BackOff, secondsUntil(oldest + std::chrono::hours(1), now)};
    }
    if (const std::size_t missing = (byAddress ? 0 : 1) + (byAttempt ? 0 : 1); missing > 0) {
        makeRoom(
            mails_, missing,
            [&](const std::vector<Time>& times) { return times.empty() || times.back() < hourAgo; },
            [](const std::vector<Time>& times) { return times.empty() ? Time{} : times.back(); });
    }
    // Looked up again: making room may have moved or removed what was found above.
    mails_.items[addressKey].push_back(now);
    mails_.items[attemptKey].push_back(now);
    return {};
}

std::vector<std::size_t> SignInThrottle::tableSizes() {
    std::lock_guard lock(mutex_);
    return {pairs_.items.size(), accounts_.items.size(), sources_.items.size(), mails_.items.size()};
}

} // namespace lumiquill::server::identity
