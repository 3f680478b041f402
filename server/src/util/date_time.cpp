/*
 * Converts between text, UTC milliseconds and calendar days. The parsers check the shape with a
 * regular expression first, so the number conversions see digits only, and then check the date
 * through validDay(). Days come as half-open ranges in three kinds: UTC by plain arithmetic, the
 * process's zone through mktime, and a named zone through the date library. The last kind leaves
 * process state alone, while localDayRange() depends on what setProcessTimeZone() or the
 * environment set before.
 */
#include "util/date_time.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <date/tz.h>
#include <filesystem>
#include <regex>

namespace lumiquill::server {
namespace {

using namespace std::chrono;

constexpr UtcMillis kMillisPerDay = 86'400'000;

int toInt(const std::string& digits) {
    return std::stoi(digits);
}

// Division in C++ rounds towards zero, which would put times before 1970 in the wrong day. For -1
// the plain quotient is 0 and this returns -1, so formatInstant() is left with 86,399,999 ms and
// writes 23:59:59.999 of the day before the epoch. The divisor must be positive.
UtcMillis floorDiv(UtcMillis value, UtcMillis divisor) {
    UtcMillis q = value / divisor;
    return (value % divisor != 0 && value < 0) ? q - 1 : q;
}

std::optional<sys_days> validDay(int y, int m, int d) {
    year_month_day ymd{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
    if (!ymd.ok()) {
        return std::nullopt;
    }
    return sys_days{ymd};
}

std::optional<int> zoneOffsetMinutes(const std::string& zone) {
    if (zone.empty() || zone == "Z") {
        return 0;
    }
    // "+hh:mm" or "+hhmm"
    const int sign = zone[0] == '-' ? -1 : 1;
    const int hours = toInt(zone.substr(1, 2));
    // Counting from the end skips the optional colon: "-05:30" and "-0530" both give -(5 * 60 +
    // 30) = -330.
    const int minutes = toInt(zone.substr(zone.size() - 2));
    if (hours > 23 || minutes > 59) {
        return std::nullopt;
    }
    return sign * (hours * 60 + minutes);
}

} // namespace

std::optional<UtcMillis> parseInstant(std::string_view text) {
    if (text.size() > 64) {
        return std::nullopt;
    }
    static const std::regex pattern(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?(Z|[+-]\d{2}:?\d{2})?$)");
    std::smatch m;
    const std::string input(text);
    if (!std::regex_match(input, m, pattern)) {
        return std::nullopt;
    }
    const auto dayStart = validDay(toInt(m[1]), toInt(m[2]), toInt(m[3]));
    const int hh = toInt(m[4]), mm = toInt(m[5]), ss = toInt(m[6]);
    const auto offset = zoneOffsetMinutes(m[8]);
    if (!dayStart || hh > 23 || mm > 59 || ss > 59 || !offset) {
        return std::nullopt;
    }
    std::string fraction = m[7];
    // Pads or cuts to three digits: "5" becomes 500 ms, "123456" becomes 123, and no fraction
    // becomes 0.
    fraction.resize(3, '0');
    const UtcMillis millis = toInt(fraction);
    const UtcMillis days = dayStart->time_since_epoch().count();
    // The offset is subtracted because it says how far local time is ahead: 12:00 at +02:00 is 720
    // - 120 = 600 minutes, or 10:00 UTC. The result may fall on a neighbouring day.
    const UtcMillis instant = days * kMillisPerDay + ((hh * 60 + mm - *offset) * 60 + ss) * 1000LL + millis;
    // An offset can carry a time just outside years 0000-9999 in UTC, which could not be written back.
    static const UtcMillis first = sys_days{year{0} / January / 1}.time_since_epoch().count() * kMillisPerDay;
    static const UtcMillis end =
        sys_days{year{10000} / January / 1}.time_since_epoch().count() * kMillisPerDay;
    if (instant < first || instant >= end) {
        return std::nullopt;
    }
    return instant;
}

std::string formatInstant(UtcMillis instant) {
    const UtcMillis days = floorDiv(instant, kMillisPerDay);
    const UtcMillis inDay = instant - days * kMillisPerDay;
    const year_month_day ymd{sys_days{std::chrono::days{days}}};
    const auto seconds = inDay / 1000;
    const auto millis = inDay % 1000;
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02lld:%02lld:%02lld", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                  static_cast<long long>(seconds % 60));
    std::string text(buffer);
    if (millis != 0) {
        std::snprintf(buffer, sizeof buffer, ".%03lld", static_cast<long long>(millis));
        text += buffer;
    }
    return text + "Z";
}

std::optional<year_month_day> parseCalendarDate(std::string_view text) {
    static const std::regex pattern(R"(^(\d{4})-(\d{2})-(\d{2})$)");
    std::smatch m;
    const std::string input(text.substr(0, 16));
    // The size is tested on the whole text, as the copy above is cut to 16 bytes and does not show
    // how long the input was.
    if (text.size() != 10 || !std::regex_match(input, m, pattern)) {
        return std::nullopt;
    }
    const auto day = validDay(toInt(m[1]), toInt(m[2]), toInt(m[3]));
    if (!day) {
        return std::nullopt;
    }
    return year_month_day{*day};
}

TimeRange utcDayAround(UtcMillis instant) {
    const UtcMillis begin = floorDiv(instant, kMillisPerDay) * kMillisPerDay;
    return {begin, begin + kMillisPerDay};
}

std::string utcDayKey(UtcMillis instant) {
    // The first ten characters are the date as long as the year has four digits.
    return formatInstant(utcDayAround(instant).begin).substr(0, 10);
}

std::optional<TimeRange> localDayRange(year_month_day day) {
    // mktime normalises the day after the last of a month and picks the right DST offset for midnight.
    auto localMidnight = [](year_month_day d, int dayOffset) -> std::optional<UtcMillis> {
        std::tm fields{};
        fields.tm_year = static_cast<int>(d.year()) - 1900;
        fields.tm_mon = static_cast<int>(static_cast<unsigned>(d.month())) - 1;
        fields.tm_mday = static_cast<int>(static_cast<unsigned>(d.day())) + dayOffset;
        fields.tm_isdst = -1;
        const std::time_t seconds = std::mktime(&fields);
        if (seconds == static_cast<std::time_t>(-1)) {
            return std::nullopt;
        }
        return static_cast<UtcMillis>(seconds) * 1000;
    };
    const auto begin = localMidnight(day, 0);
    // The end is the next midnight, not begin plus 24 hours, so a day with a one-hour clock change
    // comes out 23 or 25 hours long.
    const auto end = localMidnight(day, 1);
    if (!begin || !end) {
        return std::nullopt;
    }
    return TimeRange{*begin, *end};
}

namespace {

// Zone names are letters, digits and "_+-" in parts joined by "/": nothing that could walk a path.
bool looksLikeZoneName(const std::string& zone) {
    static const std::regex namePattern(R"(^[A-Za-z0-9_+-]+(/[A-Za-z0-9_+-]+)*$)");
    return zone.size() <= 128 && std::regex_match(zone, namePattern);
}

const date::time_zone* findZone(const std::string& zone) {
    if (!looksLikeZoneName(zone)) {
        return nullptr;
    }
    // locate_zone throws for a name it does not know; here that becomes nullptr, which the callers
    // below turn into nullopt or false. The zone belongs to the library and is not to be deleted.
    try {
        return date::locate_zone(zone);
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace

std::optional<TimeRange> dayRangeInZone(year_month_day day, const std::string& zone) {
    const date::time_zone* found = findZone(zone);
    if (!found || !day.ok()) {
        return std::nullopt;
    }
    // A midnight that a daylight-saving change skips maps to the moment of the change.
    const auto midnight = [&](sys_days d) {
        const date::local_days local{d.time_since_epoch()};
        return static_cast<UtcMillis>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          found->to_sys(local, date::choose::earliest).time_since_epoch())
                                          .count());
    };
    const sys_days first{day};
    return TimeRange{midnight(first), midnight(first + days{1})};
}

std::optional<year_month_day> calendarDayInZone(UtcMillis instant, const std::string& zone) {
    const date::time_zone* found = findZone(zone);
    if (!found) {
        return std::nullopt;
    }
    const auto local = found->to_local(std::chrono::sys_time<milliseconds>(milliseconds(instant)));
    // Local time is floored, not truncated, so moments before 1970 stay in their own day. The day
    // count is then rewrapped as sys_days, the type year_month_day is built from. 12:00 UTC at an
    // offset of +13 hours reads as 01:00 of the next day.
    return year_month_day(sys_days(std::chrono::floor<days>(local).time_since_epoch()));
}

std::optional<UtcMillis> instantInZone(const LocalDateTime& local, const std::string& zone) {
    const date::time_zone* found = findZone(zone);
    const auto day = validDay(local.year, static_cast<int>(local.month), static_cast<int>(local.day));
    // Second 60 is let through and carries over in the sum below: 12:00:60 becomes 12:01:00.
    if (!found || !day || local.hour < 0 || local.hour > 23 || local.minute < 0 || local.minute > 59 ||
        local.second < 0 || local.second > 60) {
        return std::nullopt;
    }
    const date::local_seconds reading{day->time_since_epoch() + hours{local.hour} + minutes{local.minute} +
                                      seconds{local.second}};
    return static_cast<UtcMillis>(
        duration_cast<milliseconds>(found->to_sys(reading, date::choose::earliest).time_since_epoch())
            .count());
}

bool isKnownTimeZone(const std::string& zone) {
    return findZone(zone) != nullptr;
}

bool setProcessTimeZone(const std::string& zone) {
    if (!looksLikeZoneName(zone)) {
        return false;
    }
    const char* zoneDir = std::getenv("TZDIR");
    const std::filesystem::path root = zoneDir ? zoneDir : "/usr/share/zoneinfo";
    std::error_code error;
    // This test comes before the environment is touched, because tzset reports no error for an
    // unknown name. The name has no leading slash by now, which would make the path join drop the
    // root. With the error code argument a missing file gives false, not an exception.
    if (zone != "UTC" && !std::filesystem::is_regular_file(root / zone, error)) {
        return false;
    }
    ::setenv("TZ", zone.c_str(), 1);
    ::tzset();
    return true;
}

} // namespace lumiquill::server
