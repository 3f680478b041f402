#pragma once
// The one clock the server's days, daily limits, schedules and jobs read.

#include "app/config.h"
#include "util/clock.h"

#include <memory>
#include <ostream>

namespace lumiquill::server {

// The system's clock; in a test-clock build with a --clock-offset-seconds, the system's moved by that
// much, which is announced on `log`. Session tokens are not on it: their issue and expiry times are read
// by the desktop program and by hosted identity services against their own clocks.
std::unique_ptr<const Clock> makeServerClock(const ServerConfig& config, std::ostream& log);

} // namespace lumiquill::server
