#pragma once

#include "core/date_time.h"

// The current instant. Screens and timers read time through this, so tests can fix it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual DateTime now() const = 0;
};

// The machine's clock, in local time (DateTime::now()).
class SystemClock final : public Clock {
public:
    DateTime now() const override { return DateTime::now(); }
};
