#pragma once
// Failed sign-in attempts (wrong passwords, wrong codes, unknown identifiers), counted per account and
// per source address. A few failures are free; after them each further attempt must wait a back-off
// that doubles (answered 429 with Retry-After), and an account that keeps failing is locked for a
// while (the protocol's user_locked, 403). An attempt refused by the back-off counts towards the lock
// (not the back-off, so Retry-After stays true), and hammering reaches the lock sooner. A lock always ends:
// the owner gets in again after it. Sources are never locked, only slowed. E-mailed codes are limited per
// sign-in or sign-up and per address and hour. Thread-safe; in memory, per instance.

#include "auth/clock.h"

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace lumiquill::server::identity {

struct ThrottlePolicy {
    int freeFailures = 5;        // per account before the back-off starts
    int lockAfterFailures = 10;  // per account, within the window
    int sourceFreeFailures = 20; // per source address, over all accounts
    std::chrono::seconds window{15 * 60};
    std::chrono::seconds lockFor{15 * 60};
    std::chrono::seconds maxBackOff{60};
    int codesPerAttempt = 3; // e-mailed codes per sign-in or sign-up, per hour
    int codesPerAddress = 5; // e-mailed codes per address, per hour
};

class SignInThrottle {
public:
    enum class Verdict { Allowed, BackOff, Locked };
    struct Decision {
        Verdict verdict = Verdict::Allowed;
        long long retryAfterSeconds = 0;
    };

    explicit SignInThrottle(ThrottlePolicy policy = {}, auth::Clock clock = auth::systemClock());

    // Before checking a password or code; a refusal is itself counted as a failure.
    Decision admit(const std::string& account, const std::string& source);
    void failed(const std::string& account, const std::string& source);
    void succeeded(const std::string& account);
    // Before e-mailing a code for the sign-in or sign-up `attempt` to `address`; counts the mail
    // when allowed.
    Decision admitCodeMail(const std::string& address, const std::string& attempt);

private:
    using Time = std::chrono::system_clock::time_point;
    struct Entry {
        int failures = 0; // wrong answers: set the back-off
        int strikes = 0;  // wrong answers and attempts refused by the back-off: lead to the lock
        Time firstFailure{};
        Time lastFailure{};
        Time lockedUntil{};
    };
    Decision admitOne(Entry& entry, int freeFailures, bool lockable, Time now);
    void countStrike(Entry& entry, bool lockable, Time now);
    Entry& entry(std::map<std::string, Entry>& entries, const std::string& key, Time now);

    ThrottlePolicy policy_;
    auth::Clock clock_;
    std::mutex mutex_;
    std::map<std::string, Entry> accounts_;
    std::map<std::string, Entry> sources_;
    std::map<std::string, std::vector<Time>> mails_; // key -> send times within the last hour
};

} // namespace lumiquill::server::identity
