#pragma once
// Where a verifier finds the public key for a token's "kid".

#include "auth/clock.h"
#include "auth/rsa_key.h"

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace lumiquill::server::auth {

class KeyResolver {
public:
    virtual ~KeyResolver() = default;
    // kid is nullopt when the token header has none.
    virtual std::optional<RsaKey> keyFor(const std::optional<std::string>& kid) const = 0;
};

// One configured key. With a kid, a token naming another kid is refused; a PEM key has no kid and
// serves every token.
class StaticKeyResolver : public KeyResolver {
public:
    explicit StaticKeyResolver(RsaKey key, std::optional<std::string> kid = std::nullopt)
        : key_(std::move(key))
        , kid_(std::move(kid)) {}
    std::optional<RsaKey> keyFor(const std::optional<std::string>& kid) const override;

private:
    RsaKey key_;
    std::optional<std::string> kid_;
};

// The RSA signing keys of a JWKS document by kid; keys of other types or uses are skipped.
std::map<std::string, RsaKey> parseJwks(std::string_view json);

// Keys from a remote JWKS, cached. An unknown kid triggers a refetch, at most once per interval, so
// tokens with made-up kids cannot make the server hammer the key endpoint.
class JwksKeyResolver : public KeyResolver {
public:
    using Fetch = std::function<std::optional<std::string>()>; // the JWKS text, nullopt on failure

    JwksKeyResolver(Fetch fetch, Clock clock = systemClock(),
                    std::chrono::seconds refetchInterval = std::chrono::seconds(60))
        : fetch_(std::move(fetch))
        , clock_(std::move(clock))
        , refetchInterval_(refetchInterval) {}
    std::optional<RsaKey> keyFor(const std::optional<std::string>& kid) const override;

private:
    Fetch fetch_;
    Clock clock_;
    std::chrono::seconds refetchInterval_;
    mutable std::mutex mutex_;
    mutable std::map<std::string, RsaKey> keys_;
    mutable std::optional<std::chrono::system_clock::time_point> lastFetch_;
};

} // namespace lumiquill::server::auth
