/*
 * Checks how instants, calendar dates and day ranges are read and written. Instants are counted in
 * milliseconds, and most results are compared as UTC text, so parsing and formatting are tested
 * together. Day ranges come two ways: LocalDayTest sets the zone of the whole process and restores
 * it afterwards, while DayInZoneTest names a zone with each call and leaves TZ alone.
 */
#include "util/date_time.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace lumiquill::server {
namespace {

struct InstantCase {
    const char* text;
    std::optional<const char*> formatted; // nullopt: rejected
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// InstantCase; failures then show the input text instead of raw bytes.
void PrintTo(const InstantCase& c, std::ostream* out) {
    *out << '"' << c.text << '"';
}

class ParseInstantTest : public ::testing::TestWithParam<InstantCase> {};

TEST_P(ParseInstantTest, ReadsClientFormsAndRejectsTheRest) {
    const auto& c = GetParam();
    const auto instant = parseInstant(c.text);
    // Stops the test on a mismatch, so below a parsed instant implies an expected text and both
    // can be dereferenced.
    ASSERT_EQ(instant.has_value(), c.formatted.has_value()) << c.text;
    if (instant) {
        EXPECT_EQ(formatInstant(*instant), *c.formatted) << c.text;
    }
}

// Text without a zone is read as UTC, and an offset is subtracted: 14:30 at +02:00 is 12:30Z,
// 00:30 at -0130 is 02:00Z. A fraction comes back with three digits, a whole second with none.
INSTANTIATE_TEST_SUITE_P(
    Forms, ParseInstantTest,
    ::testing::Values(
        InstantCase{"2024-03-05T12:00:00", "2024-03-05T12:00:00Z"},
        InstantCase{"2024-03-05T12:00:00Z", "2024-03-05T12:00:00Z"},
        InstantCase{"2024-03-05T12:00:00.250Z", "2024-03-05T12:00:00.250Z"},
        InstantCase{"2024-03-05T12:00:00.123456789", "2024-03-05T12:00:00.123Z"},
        InstantCase{"2024-03-05T14:30:00+02:00", "2024-03-05T12:30:00Z"},
        InstantCase{"2024-03-05T00:30:00-0130", "2024-03-05T02:00:00Z"},
        InstantCase{"2024-03-01T00:30:00+01:00", "2024-02-29T23:30:00Z"},
        InstantCase{"1969-12-31T23:59:59.500Z", "1969-12-31T23:59:59.500Z"},
        InstantCase{"2023-02-29T12:00:00", std::nullopt}, InstantCase{"2024-13-01T00:00:00", std::nullopt},
        InstantCase{"2024-03-05T24:00:00", std::nullopt}, InstantCase{"2024-03-05 12:00:00", std::nullopt},
        InstantCase{"2024-03-05", std::nullopt}, InstantCase{"2024-03-05T12:00:00+25:00", std::nullopt},
        InstantCase{"2024-03-05T12:00:00Zjunk", std::nullopt}, InstantCase{"", std::nullopt},
        // Offsets that carry the instant out of the years 0000-9999 in UTC, where it could not be read back.
        InstantCase{"0000-01-01T00:00:00+23:59", std::nullopt},
        InstantCase{"9999-12-31T23:59:00-00:01", std::nullopt},
        InstantCase{"0000-01-01T23:59:00+23:59", "0000-01-01T00:00:00Z"},
        InstantCase{"9999-12-31T23:59:59.999Z", "9999-12-31T23:59:59.999Z"}),
    [](const auto& param_info) { return "Case" + std::to_string(param_info.index); });

TEST(CalendarDateTest, AcceptsOnlyRealDates) {
    EXPECT_TRUE(parseCalendarDate("2024-02-29"));
    EXPECT_FALSE(parseCalendarDate("2023-02-29"));
    EXPECT_FALSE(parseCalendarDate("2024-3-5"));
    EXPECT_FALSE(parseCalendarDate("2024-03-05T00:00:00"));
    EXPECT_FALSE(parseCalendarDate("' OR 1=1 --"));
}

TEST(UtcDayTest, BoundsAndKeyFollowUtcMidnight) {
    const UtcMillis instant = *parseInstant("2024-03-05T23:59:59.999Z");
    EXPECT_EQ(utcDayKey(instant), "2024-03-05");
    EXPECT_EQ(formatInstant(utcDayAround(instant).begin), "2024-03-05T00:00:00Z");
    // The end is the next midnight itself, so it is exclusive: 23:59:59.999 still belongs to the
    // 5th and one millisecond more to the 6th.
    EXPECT_EQ(formatInstant(utcDayAround(instant).end), "2024-03-06T00:00:00Z");
    EXPECT_EQ(utcDayKey(instant + 1), "2024-03-06");
}

// Restores the process zone after a test that changes it.
class LocalDayTest : public ::testing::Test {
protected:
    // Runs after a failed assertion too. A variable that was absent must be removed, not set to
    // empty, because an empty TZ means UTC rather than the system's zone; tzset then makes the C
    // library read it again.
    void TearDown() override {
        if (saved_) {
            ::setenv("TZ", saved_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    // Read while the fixture is constructed, before the test body changes TZ, and copied because
    // setenv may invalidate the pointer getenv returned.
    std::optional<std::string> saved_ =
        std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
};

TEST_F(LocalDayTest, DayInZoneStartsAtLocalMidnightAndSpansDstChanges) {
    ASSERT_TRUE(setProcessTimeZone("Europe/Berlin"));
    using namespace std::chrono;
    const auto winter = localDayRange(2024y / March / 5);
    ASSERT_TRUE(winter);
    EXPECT_EQ(formatInstant(winter->begin), "2024-03-04T23:00:00Z");
    EXPECT_EQ(formatInstant(winter->end), "2024-03-05T23:00:00Z");
    const auto springForward = localDayRange(2024y / March / 31); // 23 hours long
    ASSERT_TRUE(springForward);
    // Begins at 23:00Z on the 30th, at UTC+1, and ends at 22:00Z on the 31st, at UTC+2.
    EXPECT_EQ(springForward->end - springForward->begin, 23 * 3600 * 1000LL);
}

// A zone named per request leaves the process's zone alone and follows its own daylight-saving rules.
TEST(DayInZoneTest, EachZoneHasItsOwnMidnight) {
    using namespace std::chrono;
    struct Case {
        const char* zone;
        year_month_day day;
        const char* begin;
        long long hours;
    };
    // Auckland is 13 hours ahead in December, so its 15th begins at 11:00Z on the 14th. Berlin's
    // 27 October begins at 22:00Z under UTC+2 and ends at 23:00Z under UTC+1, which makes 25
    // hours.
    const Case cases[] = {
        {"Pacific/Auckland", 2026y / December / 15, "2026-12-14T11:00:00Z", 24},
        {"America/Los_Angeles", 2026y / December / 15, "2026-12-15T08:00:00Z", 24},
        {"America/Los_Angeles", 2024y / March / 10, "2024-03-10T08:00:00Z", 23}, // spring forward
        {"Europe/Berlin", 2024y / October / 27, "2024-10-26T22:00:00Z", 25},     // fall back
        {"UTC", 2024y / February / 29, "2024-02-29T00:00:00Z", 24},
    };
    for (const Case& c : cases) {
        const auto range = dayRangeInZone(c.day, c.zone);
        ASSERT_TRUE(range) << c.zone;
        EXPECT_EQ(formatInstant(range->begin), c.begin) << c.zone;
        EXPECT_EQ(range->end - range->begin, c.hours * 3600 * 1000) << c.zone;
    }
    for (const char* bad : {"Mars/Olympus_Mons", "../../etc/passwd", "", "Europe/Berlin/../../x"}) {
        EXPECT_FALSE(isKnownTimeZone(bad)) << bad;
        EXPECT_FALSE(dayRangeInZone(2024y / March / 5, bad)) << bad;
    }
}

// Needs the fixture although it expects refusals, because the first call does change the process's
// zone.
TEST_F(LocalDayTest, UnknownOrUnsafeZoneNamesAreRefused) {
    EXPECT_TRUE(setProcessTimeZone("UTC"));
    EXPECT_FALSE(setProcessTimeZone("Mars/Olympus_Mons"));
    EXPECT_FALSE(setProcessTimeZone("../../etc/passwd"));
    EXPECT_FALSE(setProcessTimeZone(""));
}

} // namespace
} // namespace lumiquill::server
