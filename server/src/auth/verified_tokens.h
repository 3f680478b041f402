#pragma once
// Session tokens that passed every check, remembered by their SHA-256, so that the next request with
// the same token costs a hash instead of a signature check and two JSON parses. Of a check that passed,
// only time can change the outcome (signature, issuer, party and session state are facts of the
// token's bytes and the fixed configuration), so an entry holds until the token expires, and never
// longer than maxAge, so that a key the identity service withdraws stops being honoured soon after.
// Bounded: when full, the entries past their time go; if none were, all go. Safe from many threads.

#include "http/http_types.h"

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace lumiquill::server::auth {

class VerifiedTokens {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    VerifiedTokens(std::size_t capacity, std::chrono::seconds maxAge);

    // `validUntil`: the last instant the full check would still accept the token.
    void remember(std::string_view token, const Principal& principal, TimePoint validUntil, TimePoint now);
    std::optional<Principal> find(std::string_view token, TimePoint now) const;

private:
    // A digest, not the token: a lookup's timing then says nothing about a stored token's text.
    using Digest = std::string;
    static Digest digestOf(std::string_view token);

    struct Entry {
        Principal principal;
        TimePoint validUntil;
    };

    std::size_t capacity_;
    std::chrono::seconds maxAge_;
    mutable std::mutex mutex_;
    std::unordered_map<Digest, Entry> entries_;
};

} // namespace lumiquill::server::auth
