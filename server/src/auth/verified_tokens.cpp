/*
 * Keeps a bounded, mutex-guarded map from token digest to principal and expiry. After a full
 * check, remember stores the result; find answers later requests until the entry's time is up.
 */
#include "auth/verified_tokens.h"

#include <algorithm>
#include <openssl/sha.h>

namespace lumiquill::server::auth {

VerifiedTokens::VerifiedTokens(std::size_t capacity, std::chrono::seconds maxAge)
    : capacity_(capacity)
    , maxAge_(maxAge) {}

VerifiedTokens::Digest VerifiedTokens::digestOf(std::string_view token) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(token.data()), token.size(), digest.data());
    return Digest(reinterpret_cast<const char*>(digest.data()), digest.size());
}

void VerifiedTokens::remember(std::string_view token, const Principal& principal, TimePoint validUntil,
                              TimePoint now) {
    // Without this return, a capacity of 0 would still let one entry in, because the insert below
    // follows the clearing.
    if (capacity_ == 0) {
        return;
    }
    const TimePoint until = std::min(validUntil, now + maxAge_);
    // Hashed before the lock is taken, so threads don't wait on each other's SHA-256.
    Digest digest = digestOf(token);
    std::lock_guard lock(mutex_);
    if (entries_.size() >= capacity_ && !entries_.contains(digest)) {
        std::erase_if(entries_, [now](const auto& entry) { return entry.second.validUntil <= now; });
        if (entries_.size() >= capacity_) {
            entries_.clear();
        }
    }
    entries_.insert_or_assign(std::move(digest), Entry{principal, until});
}

std::optional<Principal> VerifiedTokens::find(std::string_view token, TimePoint now) const {
    const Digest digest = digestOf(token);
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(digest);
    // An expired entry is a miss but stays in the map; a full remember sweeps it out.
    if (it == entries_.end() || now >= it->second.validUntil) {
        return std::nullopt;
    }
    return it->second.principal;
}

} // namespace lumiquill::server::auth
