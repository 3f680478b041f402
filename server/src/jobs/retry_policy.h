#pragma once
// When a failed job runs again: after 30 s, 2 min, then 10 min; after the fourth failed attempt the
// job is given up.

#include "util/clock.h"

#include <algorithm>
#include <optional>

namespace lumiquill::server {

inline constexpr int kMaxJobAttempts = 4;

// The next attempt after `attempts` failed ones; nullopt when the job should be given up.
inline std::optional<UtcMillis> nextAttemptAfter(int attempts, UtcMillis now) {
    constexpr UtcMillis kDelays[] = {30'000, 120'000, 600'000};
    if (attempts >= kMaxJobAttempts) {
        return std::nullopt;
    }
    const int index = std::min(std::max(attempts, 1), 3) - 1;
    return now + kDelays[index];
}

} // namespace lumiquill::server
