#pragma once
// Failed sign-in attempts (wrong passwords, wrong codes, unknown identifiers), counted per account and
// source address together, per account over all sources, and per source over all accounts.
//
// From one source, a few failures for an account are free; after them each further attempt from there
// must wait a back-off that doubles (answered 429 with Retry-After), and a source that keeps failing is
// locked out of that account for a while (the protocol's user_locked, 403). An attempt refused by the
// back-off counts towards that lock (not the back-off, so Retry-After stays true). Other sources are not
// affected, so a stranger cannot keep the owner out; only a much higher count of failures over all
// sources (a guess spread over many addresses) locks the account for everyone. A source failing
// across many accounts is slowed, never locked. A lock always ends: the owner gets in again after it.
// IPv6 sources count per /64 (one subscriber's block), IPv4 per address.
//
// E-mailed codes are limited per sign-in or sign-up and per address and hour.
//
// An entry is made only when an attempt fails or a mail is sent, never for an attempt that merely
// asks; no table keeps empty entries, and each holds at most maxEntries (expired ones are swept, then
// the stalest go). Thread-safe; in memory, per instance.

#include "auth/clock.h"

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lumiquill::server::identity {

struct ThrottlePolicy {
    int freeFailures = 5;               // per account and source before the back-off starts
    int lockAfterFailures = 10;         // per account and source, within the window
    int accountLockAfterFailures = 100; // per account over all sources, within the window
    int sourceFreeFailures = 20;        // per source address, over all accounts
    std::chrono::seconds window{15 * 60};
    std::chrono::seconds lockFor{15 * 60};
    std::chrono::seconds maxBackOff{60};
    int codesPerAttempt = 3;          // e-mailed codes per sign-in or sign-up, per hour
    int codesPerAddress = 5;          // e-mailed codes per address, per hour
    std::size_t maxEntries = 100'000; // per table
};

class SignInThrottle {
public:
    enum class Verdict { Allowed, BackOff, Locked };
    struct Decision {
        Verdict verdict = Verdict::Allowed;
        long long retryAfterSeconds = 0;
    };

    explicit SignInThrottle(ThrottlePolicy policy = {}, auth::Clock clock = auth::systemClock());

    // Before checking a password or code; a refusal by the back-off is itself counted towards the lock
    // of this account for this source.
    Decision admit(const std::string& account, const std::string& source);
    void failed(const std::string& account, const std::string& source);
    // Clears what this source failed for the account; the count over all sources stays until its
    // window ends.
    void succeeded(const std::string& account, const std::string& source);
    // Before e-mailing a code for the sign-in or sign-up `attempt` to `address`; counts the mail
    // when allowed.
    Decision admitCodeMail(const std::string& address, const std::string& attempt);

    // Entries held per table, for tests: {pairs, accounts, sources, mails}.
    std::vector<std::size_t> tableSizes();

private:
    using Time = std::chrono::system_clock::time_point;
    struct Entry {
        int failures = 0; // wrong answers: set the back-off
        int strikes = 0;  // wrong answers and attempts refused by the back-off: lead to the lock
        Time firstFailure{};
        Time lastFailure{};
        Time lockedUntil{};
    };
    // A map that never holds more than maxEntries: before new entries go in, expired ones are swept
    // once it has grown to twice its size after the last sweep (or would pass maxEntries), and when
    // that frees too little room, the entries that `staleness` ranks first go.
    template <typename Value>
    struct Table {
        std::unordered_map<std::string, Value> items;
        std::size_t sweepAt = 0;
    };

    bool expired(const Entry& e, Time now) const;
    // The live entry for key, or nullptr (an expired one is removed).
    Entry* find(Table<Entry>& table, const std::string& key, Time now);
    // The live entry for key, made when there is none.
    Entry& obtain(Table<Entry>& table, const std::string& key, Time now);
    template <typename Value, typename Expired, typename Staleness>
    void makeRoom(Table<Value>& table, std::size_t needed, Expired isExpired, Staleness staleness);

    Decision admitOne(Entry* entry, int freeFailures, bool lockable, Time now);
    void countStrike(Entry& entry, int lockAfter, Time now);

    ThrottlePolicy policy_;
    auth::Clock clock_;
    std::mutex mutex_;
    Table<Entry> pairs_;             // account + '\n' + source key
    Table<Entry> accounts_;          // account, over all sources
    Table<Entry> sources_;           // source key, over all accounts
    Table<std::vector<Time>> mails_; // "to:"/"for:" key -> send times within the last hour, never empty
};

} // namespace lumiquill::server::identity
