#pragma once
// Instants and calendar days as the API reads and writes them.

#include "util/clock.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace lumiquill::server {

// Half-open interval [begin, end) of instants.
struct TimeRange {
    UtcMillis begin = 0;
    UtcMillis end = 0;
};

// Reads "yyyy-MM-ddTHH:mm:ss" (taken as UTC, as the desktop client sends it), optionally with a
// fraction of a second and a zone ("Z", "+hh:mm", "-hhmm"). Fractions below a millisecond are dropped.
// nullopt for anything else, including impossible dates such as February 30.
std::optional<UtcMillis> parseInstant(std::string_view text);

// "2024-03-05T12:00:00Z"; milliseconds are written only when there are some ("...:00.250Z").
std::string formatInstant(UtcMillis instant);

// A strict "yyyy-MM-dd" calendar date.
std::optional<std::chrono::year_month_day> parseCalendarDate(std::string_view text);

// The UTC calendar day holding the instant, and its text "yyyy-MM-dd".
TimeRange utcDayAround(UtcMillis instant);
std::string utcDayKey(UtcMillis instant);

// The calendar day in the process's time zone (the TZ environment variable, or the machine's zone),
// across daylight-saving changes. nullopt when the day cannot be represented.
std::optional<TimeRange> localDayRange(std::chrono::year_month_day day);

// The calendar day in the IANA time zone `zone` ("Pacific/Auckland"), across daylight-saving changes.
// nullopt when no such zone is installed or the day cannot be represented. Safe on any thread: it does
// not touch the process's time zone.
std::optional<TimeRange> dayRangeInZone(std::chrono::year_month_day day, const std::string& zone);
// The calendar day holding the instant in the IANA time zone `zone`; nullopt for an unknown zone.
std::optional<std::chrono::year_month_day> calendarDayInZone(UtcMillis instant, const std::string& zone);

// A wall-clock reading in the IANA time zone `zone` as an instant; a reading a daylight-saving change
// skips or repeats takes the earlier instant. nullopt for an impossible date or time, or an unknown zone.
struct LocalDateTime {
    int year = 0;
    unsigned month = 0;
    unsigned day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};
std::optional<UtcMillis> instantInZone(const LocalDateTime& local, const std::string& zone);

// Whether `zone` names an installed IANA time zone.
bool isKnownTimeZone(const std::string& zone);

// Makes `zone` (an IANA name such as "Europe/Berlin", or "UTC") the process's time zone. Returns false,
// changing nothing, when no such zone is installed. Call before starting threads.
bool setProcessTimeZone(const std::string& zone);

} // namespace lumiquill::server
