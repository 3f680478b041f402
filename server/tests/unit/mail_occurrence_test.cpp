// When summary e-mails fall due, as a table.

#include "jobs/mail_occurrence.h"
#include "util/date_time.h"

#include <gtest/gtest.h>

namespace lumiquill::server {
namespace {

// One row of the table: a schedule, the moment it is looked at, and the occurrence expected. When
// at is nullptr, periodStart is not read.
struct Case {
    const char* frequency;
    const char* startAt;
    const char* now;
    const char* at;          // nullptr: nothing due yet
    const char* periodStart; // one frequency's length before `at`
};

// GoogleTest finds this function by its name and the argument's type, and uses it to print a
// failing row as text instead of raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.frequency << " from " << c.startAt << " at " << c.now;
}

class MailOccurrenceTest : public ::testing::TestWithParam<Case> {};

// The period always ends at the occurrence itself, so a row states only its start. That start may
// lie before startAt, as it does for a first occurrence.
TEST_P(MailOccurrenceTest, IsTheLatestOccurrenceAtOrBeforeNow) {
    const Case& c = GetParam();
    const auto due = latestOccurrence({"a@example.com", c.frequency, *parseInstant(c.startAt), true},
                                      *parseInstant(c.now));
    if (!c.at) {
        EXPECT_FALSE(due);
        return;
    }
    ASSERT_TRUE(due);
    EXPECT_EQ(formatInstant(due->at), c.at);
    EXPECT_EQ(formatInstant(due->periodEnd), c.at);
    EXPECT_EQ(formatInstant(due->periodStart), c.periodStart);
}

// Rows come in pairs around a boundary: one second before the time the previous occurrence still
// counts, at the time the new one does. For the weekly start on 5 March, looking on 1 April gives
// 26 March, since the next would be 2 April. Monthly dates are counted from the start's day and
// not from the previous occurrence, or the 29th of February would turn 31 March into 29 March. A
// frequency that is not known, such as HOURLY, is never due. Test names come from the row's
// position, so inserting a row renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, MailOccurrenceTest,
    ::testing::Values(
        Case{"DAILY", "2024-03-05T21:00:00Z", "2024-03-05T20:59:59Z", nullptr, nullptr},
        Case{"DAILY", "2024-03-05T21:00:00Z", "2024-03-05T21:00:00Z", "2024-03-05T21:00:00Z",
             "2024-03-04T21:00:00Z"},
        Case{"DAILY", "2024-03-05T21:00:00Z", "2024-03-07T20:59:59Z", "2024-03-06T21:00:00Z",
             "2024-03-05T21:00:00Z"},
        Case{"DAILY", "2024-03-05T21:00:00Z", "2024-03-07T21:00:00Z", "2024-03-07T21:00:00Z",
             "2024-03-06T21:00:00Z"},
        Case{"WEEKLY", "2024-03-05T08:30:00Z", "2024-03-11T23:00:00Z", "2024-03-05T08:30:00Z",
             "2024-02-27T08:30:00Z"},
        Case{"WEEKLY", "2024-03-05T08:30:00Z", "2024-03-12T08:30:00Z", "2024-03-12T08:30:00Z",
             "2024-03-05T08:30:00Z"},
        Case{"WEEKLY", "2024-03-05T08:30:00Z", "2024-04-01T00:00:00Z", "2024-03-26T08:30:00Z",
             "2024-03-19T08:30:00Z"},
        Case{"MONTHLY", "2024-03-15T09:00:00Z", "2024-03-15T08:59:59Z", nullptr, nullptr},
        Case{"MONTHLY", "2024-03-15T09:00:00Z", "2024-04-15T08:59:59Z", "2024-03-15T09:00:00Z",
             "2024-02-15T09:00:00Z"},
        Case{"MONTHLY", "2024-03-15T09:00:00Z", "2025-01-20T00:00:00Z", "2025-01-15T09:00:00Z",
             "2024-12-15T09:00:00Z"},
        // Day 31 falls on each month's last day when the month is shorter, then returns to the 31st.
        Case{"MONTHLY", "2024-01-31T12:00:00Z", "2024-02-29T12:00:00Z", "2024-02-29T12:00:00Z",
             "2024-01-31T12:00:00Z"},
        Case{"MONTHLY", "2024-01-31T12:00:00Z", "2024-03-30T00:00:00Z", "2024-02-29T12:00:00Z",
             "2024-01-31T12:00:00Z"},
        Case{"MONTHLY", "2024-01-31T12:00:00Z", "2024-03-31T12:00:00Z", "2024-03-31T12:00:00Z",
             "2024-02-29T12:00:00Z"},
        Case{"MONTHLY", "2024-01-31T12:00:00Z", "2025-02-28T13:00:00Z", "2025-02-28T12:00:00Z",
             "2025-01-31T12:00:00Z"},
        Case{"HOURLY", "2024-03-05T21:00:00Z", "2024-03-09T00:00:00Z", nullptr, nullptr}),
    [](const auto& param_info) { return "Case" + std::to_string(param_info.index); });

} // namespace
} // namespace lumiquill::server
