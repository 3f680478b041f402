/*
 * Finds the RSA key for a token, either one configured key or one out of a remote key set read by
 * parseJwks. JwksKeyResolver::keyFor looks in its map under the mutex and, for an unknown kid,
 * releases the mutex to fetch, then takes it again to replace the map and look once more. The time
 * of the last attempt, guarded by the same mutex, spaces out the fetches.
 */
#include "auth/key_resolver.h"

#include <nlohmann/json.hpp>

namespace lumiquill::server::auth {

std::optional<RsaKey> StaticKeyResolver::keyFor(const std::optional<std::string>& kid) const {
    // Refuses only when both sides name a kid and they differ; a token without one gets the key.
    if (kid_ && kid && *kid != *kid_) {
        return std::nullopt;
    }
    return key_;
}

std::map<std::string, RsaKey> parseJwks(std::string_view json) {
    std::map<std::string, RsaKey> keys;
    auto doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("keys") || !doc["keys"].is_array()) {
        return keys;
    }
    for (const auto& jwk : doc["keys"]) {
        if (!jwk.is_object() || !jwk.contains("kid") || !jwk["kid"].is_string()) {
            continue;
        }
        if ((jwk.contains("use") && jwk["use"] != "sig") || (jwk.contains("alg") && jwk["alg"] != "RS256")) {
            continue;
        }
        if (auto key = RsaKey::fromJwk(jwk)) {
            // When a kid occurs twice, the later usable entry wins.
            keys.insert_or_assign(jwk["kid"].get<std::string>(), std::move(*key));
        }
    }
    return keys;
}

std::optional<RsaKey> JwksKeyResolver::keyFor(const std::optional<std::string>& kid) const {
    if (!kid) {
        return std::nullopt;
    }
    {
        std::lock_guard lock(mutex_);
        if (auto it = keys_.find(*kid); it != keys_.end()) {
            // The returned copy shares the OpenSSL key through a shared_ptr, so it stays valid
            // when another thread replaces the map.
            return it->second;
        }
        const auto now = clock_();
        if (lastFetch_ && now - *lastFetch_ < refetchInterval_) {
            return std::nullopt;
        }
        // Set before the fetch and under the lock, so other threads with unknown kids get nullopt
        // meanwhile instead of starting their own. A failed fetch uses up the interval too: after
        // an attempt at 100 with a 60-second interval, the next can start at 160.
        lastFetch_ = now;
    }
    // Fetch without the lock: tokens with known kids keep verifying while the key endpoint is slow.
    auto text = fetch_();
    auto fresh = text ? parseJwks(*text) : std::map<std::string, RsaKey>{};
    std::lock_guard lock(mutex_);
    // A failed fetch or a document without usable keys leaves the old keys in place. Otherwise the
    // whole map is replaced, which drops keys the endpoint no longer lists.
    if (!fresh.empty()) {
        keys_ = std::move(fresh);
    }
    if (auto it = keys_.find(*kid); it != keys_.end()) {
        return it->second;
    }
    return std::nullopt;
}

} // namespace lumiquill::server::auth
