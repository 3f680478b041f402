/*
 * Finds the latest due moment by arithmetic on startAt and now, without stored state: daily and
 * weekly schedules count whole steps, monthly ones go through the calendar. A period starts at the
 * occurrence before, so successive periods join without gap or overlap.
 */
#include "jobs/mail_occurrence.h"

#include <chrono>

namespace lumiquill::server {
namespace {

using namespace std::chrono;

constexpr UtcMillis kDay = 86'400'000;

UtcMillis dayStart(UtcMillis instant) {
    // The double % rounds down before 1970 too: -1 gives -86,400,000, where a single % would give
    // 0.
    return instant - ((instant % kDay) + kDay) % kDay;
}

year_month_day dateOf(UtcMillis instant) {
    return year_month_day{sys_days{days{dayStart(instant) / kDay}}};
}

std::optional<MailOccurrence> everyFixedStep(const NotificationSettings& settings, UtcMillis now,
                                             UtcMillis step) {
    // Needs now >= startAt, since the division truncates. Weekly, 16 days after startAt: 16 / 7
    // gives 2, so the occurrence is day 14 and its period runs from day 7.
    const UtcMillis at = settings.startAt + (now - settings.startAt) / step * step;
    return MailOccurrence{at, at - step, at};
}

std::optional<MailOccurrence> monthly(const NotificationSettings& settings, UtcMillis now) {
    const unsigned dayOfMonth = static_cast<unsigned>(dateOf(settings.startAt).day());
    const UtcMillis timeOfDay = settings.startAt - dayStart(settings.startAt);
    const auto occurrenceIn = [&](year_month month) {
        const unsigned last = static_cast<unsigned>(year_month_day_last{month / std::chrono::last}.day());
        const sys_days date{month / day{std::min(dayOfMonth, last)}};
        return date.time_since_epoch().count() * kDay + timeOfDay;
    };
    const year_month_day today = dateOf(now);
    year_month month = today.year() / today.month();
    // With startAt on 31 January and now on 10 March, 31 March is still ahead, so the result is
    // the last day of February.
    if (occurrenceIn(month) > now) {
        month -= months{1};
    }
    const UtcMillis at = occurrenceIn(month);
    return MailOccurrence{at, occurrenceIn(month - months{1}), at};
}

} // namespace

std::optional<MailOccurrence> latestOccurrence(const NotificationSettings& settings, UtcMillis now) {
    if (now < settings.startAt) {
        return std::nullopt;
    }
    if (settings.frequency == "DAILY") {
        return everyFixedStep(settings, now, kDay);
    }
    if (settings.frequency == "WEEKLY") {
        return everyFixedStep(settings, now, 7 * kDay);
    }
    if (settings.frequency == "MONTHLY") {
        return monthly(settings, now);
    }
    return std::nullopt;
}

} // namespace lumiquill::server
