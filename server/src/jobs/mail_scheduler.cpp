#include "jobs/mail_scheduler.h"

#include "jobs/mail_occurrence.h"

namespace lumiquill::server {

int scheduleDueMails(Store& store, UtcMillis now) {
    int queued = 0;
    for (const auto& schedule : store.enabledNotificationSchedules()) {
        if (const auto due = latestOccurrence(schedule.settings, now)) {
            queued +=
                store.enqueueScheduledMail(schedule.userId, due->at, due->periodStart, due->periodEnd, now)
                    ? 1
                    : 0;
        }
    }
    return queued;
}

} // namespace lumiquill::server
