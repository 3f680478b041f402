#pragma once
// Injectable wall clock, so token lifetimes can be tested without waiting.

#include <chrono>
#include <functional>

namespace lumiquill::server::auth {

using Clock = std::function<std::chrono::system_clock::time_point()>;

inline Clock systemClock() {
    return [] { return std::chrono::system_clock::now(); };
}

} // namespace lumiquill::server::auth
