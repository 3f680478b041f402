/*
 * Turns an answer to a highlight into its next due day, and does the calendar arithmetic on day
 * strings that this needs. An action is first reduced to an answer, the answer and its run of
 * repeats give an interval, and the interval is added to the given day. Nothing is kept between
 * calls: the state comes in and a changed copy goes out. Text that is no calendar date comes back
 * as nullopt.
 */
#include "store/review_schedule.h"

#include "util/date_time.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>

namespace lumiquill::server {
namespace {

// Each repetition of the same answer stretches its interval by half again.
constexpr double kRepeatGrowth = 1.5;

constexpr std::array<std::pair<ReviewAction, const char*>, 6> kActionNames = {{
    {ReviewAction::Soon, "soon"},
    {ReviewAction::Later, "later"},
    {ReviewAction::Eventually, "eventually"},
    {ReviewAction::Discard, "discard"},
    {ReviewAction::Favourite, "favourite"},
    {ReviewAction::Unfavourite, "unfavourite"},
}};

int baseDays(ReviewAnswer answer) {
    switch (answer) {
    case ReviewAnswer::Soon:
        return 7;
    case ReviewAnswer::Later:
        return 14;
    case ReviewAnswer::Eventually:
        return 28;
    }
    return 28;
}

// Nullopt marks the actions that set no due day, which nextReviewState relies on to leave the
// schedule alone.
std::optional<ReviewAnswer> answerOf(ReviewAction action) {
    switch (action) {
    case ReviewAction::Soon:
        return ReviewAnswer::Soon;
    case ReviewAction::Later:
        return ReviewAnswer::Later;
    case ReviewAction::Eventually:
        return ReviewAnswer::Eventually;
    default:
        return std::nullopt;
    }
}

std::optional<std::chrono::sys_days> dayNumber(const std::string& day) {
    const auto date = parseCalendarDate(day);
    if (!date) {
        return std::nullopt;
    }
    return std::chrono::sys_days(*date);
}

} // namespace

int reviewIntervalDays(ReviewAnswer answer, int repeats) {
    // Growth starts from the unrounded base, so rounding errors don't build up: Soon gives 7, 10.5
    // and 15.75, returned as 7, 11 and 16. Repeats below 1 count as the first answer.
    const double days = baseDays(answer) * std::pow(kRepeatGrowth, std::max(0, repeats - 1));
    // Capping comes before rounding, so a long run of repeats can't overflow the int.
    return static_cast<int>(std::lround(std::min<double>(days, kMaxReviewIntervalDays)));
}

ReviewState nextReviewState(const ReviewState& previous, ReviewAction action, const std::string& today) {
    ReviewState next = previous;
    if (action == ReviewAction::Discard) {
        next.discarded = true;
        return next;
    }
    const std::optional<ReviewAnswer> answer = answerOf(action);
    if (!answer) {
        return next;
    }
    // A different answer, or none before, starts the run again at 1.
    next.repeats = previous.lastAnswer == answer ? previous.repeats + 1 : 1;
    next.lastAnswer = answer;
    next.dueDay = addDays(today, reviewIntervalDays(*answer, next.repeats));
    return next;
}

std::optional<std::string> addDays(const std::string& day, int days) {
    const auto number = dayNumber(day);
    if (!number) {
        return std::nullopt;
    }
    // Adding to a day count carries over months and leap days: 2024-02-28 plus 2 is 2024-03-01.
    const std::chrono::year_month_day date(*number + std::chrono::days(days));
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return std::string(text);
}

std::optional<int> daysBetween(const std::string& from, const std::string& to) {
    const auto first = dayNumber(from);
    const auto second = dayNumber(to);
    if (!first || !second) {
        return std::nullopt;
    }
    return static_cast<int>((*second - *first).count());
}

const char* reviewAnswerName(ReviewAnswer answer) {
    switch (answer) {
    case ReviewAnswer::Soon:
        return "soon";
    case ReviewAnswer::Later:
        return "later";
    case ReviewAnswer::Eventually:
        return "eventually";
    }
    return "eventually";
}

std::optional<ReviewAnswer> reviewAnswerNamed(const std::string& name) {
    // Names such as "discard" are found as actions but still give nullopt here.
    const auto action = reviewActionNamed(name);
    return action ? answerOf(*action) : std::nullopt;
}

std::optional<ReviewAction> reviewActionNamed(const std::string& name) {
    for (const auto& [action, text] : kActionNames) {
        if (name == text) {
            return action;
        }
    }
    return std::nullopt;
}

} // namespace lumiquill::server
