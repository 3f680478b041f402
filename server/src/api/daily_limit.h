#pragma once
// The per-user daily allowances: counted per UTC day, reset at UTC midnight.

#include "http/http_types.h"
#include "util/clock.h"

namespace lumiquill::server {

// Whole seconds from `now` to the next UTC midnight, at least 1.
long long secondsUntilNextUtcDay(UtcMillis now);

// The 429 answered when a creation would go over the day's maximum.
HttpError dailyLimitReached(const std::string& what, int max, UtcMillis now);

} // namespace lumiquill::server
