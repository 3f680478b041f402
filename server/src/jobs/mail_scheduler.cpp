#include "jobs/mail_scheduler.h"

#include "jobs/mail_occurrence.h"
#include "util/date_time.h"

namespace lumiquill::server {

int scheduleDueMails(Store& store, UtcMillis now) {
    int queued = 0;
    for (const auto& schedule : store.enabledNotificationSchedules()) {
        // An occurrence before the schedule was saved is not one it missed: it was never due.
        if (const auto due = latestOccurrence(schedule.settings, now); due && due->at >= schedule.from) {
            queued +=
                store.enqueueScheduledMail(schedule.userId, due->at, due->periodStart, due->periodEnd, now)
                    ? 1
                    : 0;
        }
    }
    return queued;
}

int scheduleDueReviewMails(Store& store, UtcMillis now) {
    int queued = 0;
    for (auto schedule : store.reviewMailSchedules()) {
        // The review goes out every day, whatever the summaries' frequency.
        schedule.settings.frequency = "DAILY";
        if (const auto due = latestOccurrence(schedule.settings, now); due && due->at >= schedule.from) {
            queued += store.enqueueReviewMail(schedule.userId, utcDayKey(due->at), now) ? 1 : 0;
        }
    }
    return queued;
}

} // namespace lumiquill::server
