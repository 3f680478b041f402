#pragma once
// The background work: the job queue under leases, shared by every server instance on one database,
// and the occurrences of scheduled summary e-mails. Unlike the other areas, claiming a job and listing
// the schedules are not scoped by a user; only the background worker calls them.

#include "store/records.h"

#include <optional>
#include <string>
#include <vector>

namespace lumiquill::server {

class JobStore {
public:
    virtual ~JobStore() = default;

    // Several server instances may share one database: a job is held by one
    // instance at a time through a lease, and an expired lease (a stopped or killed instance) lets
    // another instance take the job over. Every change below succeeds only for the current lease
    // owner, so an instance whose lease was taken over cannot overwrite the new owner's work.

    // Takes one due job (queued and due, or running with an expired lease) and leases it to `owner`
    // until now + leaseMillis, counting an attempt.
    virtual std::optional<ClaimedJob> claimJob(const std::string& owner, UtcMillis now,
                                               UtcMillis leaseMillis) = 0;
    // Extends the lease to `until`; false when the owner no longer holds it.
    virtual bool renewLease(const std::string& jobId, const std::string& owner, UtcMillis until) = 0;
    // Marks the job done; false when the owner no longer holds it.
    virtual bool completeJob(const std::string& jobId, const std::string& owner) = 0;
    // Writes the summary's content, marks it processed and the job done, in one transaction.
    virtual bool completeSummaryJob(const ClaimedJob& job, const std::string& owner,
                                    const SummaryContent& content) = 0;
    // Queues the job again for `nextAttemptAt`, keeping the error text.
    virtual bool retryJob(const std::string& jobId, const std::string& owner, const std::string& error,
                          UtcMillis nextAttemptAt) = 0;
    // Gives the job up. A summary job's summary gets `failureText` and is marked processed, so the
    // user sees an answer instead of a summary pending forever.
    virtual bool failJob(const ClaimedJob& job, const std::string& owner, const std::string& error,
                         const std::string& failureText) = 0;

    // --- Scheduled e-mails.

    // The one read that is not scoped by a user: every user with enabled notification settings and a
    // confirmed address. Only the scheduler calls it; no route does.
    virtual std::vector<NotificationSchedule> enabledNotificationSchedules() = 0;
    // Records the occurrence and queues a mail job for it (due at `now`), once per user and
    // occurrence: false when it was recorded before.
    virtual bool enqueueScheduledMail(const std::string& userId, UtcMillis occurrenceAt,
                                      UtcMillis periodStart, UtcMillis periodEnd, UtcMillis now) = 0;
    virtual std::optional<ScheduledMail> scheduledMail(const std::string& userId, const std::string& id) = 0;
    // Stores the mailed summary (source SCHEDULED, processed), marks the mail sent and the job done, in
    // one transaction; false (nothing stored) when the owner no longer holds the lease.
    virtual bool completeMailJob(const ClaimedJob& job, const std::string& owner, const SummaryScope& scope,
                                 const SummaryContent& content, UtcMillis now) = 0;
};

} // namespace lumiquill::server
