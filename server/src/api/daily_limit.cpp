/*
 * Builds the 429 for a used-up daily allowance, passing along the seconds left until UTC midnight.
 */
#include "api/daily_limit.h"

#include "http/errors.h"
#include "util/date_time.h"

namespace lumiquill::server {

long long secondsUntilNextUtcDay(UtcMillis now) {
    const UtcMillis remaining = utcDayAround(now).end - now;
    // Rounded up so the wait never ends early: 1001 ms left gives 2000 / 1000 = 2.
    return std::max<long long>(1, (remaining + 999) / 1000);
}

HttpError dailyLimitReached(const std::string& what, int max, UtcMillis now) {
    return tooManyRequests("Daily limit reached: at most " + std::to_string(max) + " " + what +
                               " per day. The limit resets at midnight UTC.",
                           secondsUntilNextUtcDay(now));
}

} // namespace lumiquill::server
