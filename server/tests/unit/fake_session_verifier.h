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
        return Principal{std::string(header.substr(prefix.size())), {}};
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
