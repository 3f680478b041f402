#pragma once
// Queues the summary e-mails that are due: for every user with enabled notifications, the latest
// occurrence at or before now, unless it fell before the schedule was saved (switching e-mails on
// after the day's time sends the first one at the next occurrence, not at once). Queueing is
// idempotent per user and occurrence, so every instance may run this on every tick; an occurrence
// missed while no instance ran is sent once, late, and only the latest one.

#include "store/store.h"

namespace lumiquill::server {

// Returns how many mails were newly queued.
int scheduleDueMails(Store& store, UtcMillis now);

// Queues the day's review e-mails that are due: every day at the time of day of the settings' start,
// for every user with reviewEmail on and a confirmed address, the review of that UTC day. Idempotent
// per user and day like the summary e-mails. Returns how many were newly queued.
int scheduleDueReviewMails(Store& store, UtcMillis now);

} // namespace lumiquill::server
