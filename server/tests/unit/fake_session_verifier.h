#pragma once
// Accepts "Bearer user:<id>" as the user <id>; everything else is unauthenticated.

#include "auth/session_verifier.h"
#include "util/clock.h"

namespace lumiquill::server::testing {

class FakeSessionVerifier final : public SessionVerifier {
public:
    std::optional<Principal> verify(std::string_view header) const override {
        constexpr std::string_view prefix = "Bearer user:";
        if (header.substr(0, prefix.size()) != prefix || header.size() == prefix.size()) {
            return std::nullopt;
        }
        // "user:<id>/<address>": a token whose claims carry a verified address.
        const std::string_view rest = header.substr(prefix.size());
        const auto slash = rest.find('/');
        if (slash == std::string_view::npos) {
            return Principal{std::string(rest), {}, {}};
        }
        return Principal{std::string(rest.substr(0, slash)), {}, std::string(rest.substr(slash + 1))};
    }
};

class FixedClock final : public Clock {
public:
    explicit FixedClock(UtcMillis now)
        : now_(now) {}
    UtcMillis now() const override { return now_; }
    void set(UtcMillis now) { now_ = now; }

private:
    UtcMillis now_;
};

} // namespace lumiquill::server::testing
