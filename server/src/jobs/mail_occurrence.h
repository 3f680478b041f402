#pragma once
// When a user's summary e-mail is due. Occurrences fall at the time of day (UTC) of the settings'
// startAt: every day, every 7 days from startAt's date, or monthly on startAt's day of the month
// (the month's last day when it is shorter). The first occurrence is startAt itself.

#include "store/records.h"

#include <optional>

namespace lumiquill::server {

struct MailOccurrence {
    UtcMillis at = 0;
    UtcMillis periodStart = 0; // one frequency's length before `at`
    UtcMillis periodEnd = 0;   // `at`, exclusive
};

// The latest occurrence at or before `now`; nullopt before startAt or for an unknown frequency.
std::optional<MailOccurrence> latestOccurrence(const NotificationSettings& settings, UtcMillis now);

} // namespace lumiquill::server
