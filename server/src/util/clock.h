#pragma once
// The current time, behind an interface so that day boundaries can be tested with a fixed instant.

#include <chrono>
#include <cstdint>

namespace lumiquill::server {

// Milliseconds since the Unix epoch, UTC.
using UtcMillis = std::int64_t;

class Clock {
public:
    virtual ~Clock() = default;
    virtual UtcMillis now() const = 0;
};

class SystemClock final : public Clock {
public:
    UtcMillis now() const override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    }
};

} // namespace lumiquill::server
