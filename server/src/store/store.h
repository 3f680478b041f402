#pragma once
// Persistent data of the API and its background jobs. Every operation on a user's records is scoped by
// the user id: no call reads, changes or counts another user's records. The exceptions serve the
// background worker only: the job queue, and enabledNotificationSchedules. Implementations are safe to
// call from many threads at once.

#include "store/records.h"
#include "util/date_time.h"

#include <stdexcept>

namespace lumiquill::server {

// A storage failure (I/O, corruption, exhausted retries). Handlers let it reach the error wrapper,
// which answers 500 without revealing the details.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Store {
public:
    virtual ~Store() = default;

    // What a read waits for: a local file, which a thread serving many connections can afford as a
    // web server reads its static files, or a database server across the network, which it cannot.
    enum class ReadWait { LocalFile, Network };
    virtual ReadWait readWait() const { return ReadWait::Network; }

    // Stores a highlight unless the user already has one with the same content, createdAt and source
    // (a retried capture), and counts it in the allowance's day. Atomic: concurrent identical inserts
    // store one highlight, and concurrent inserts never exceed the allowance.
    virtual InsertResult insertHighlight(const std::string& userId, const NewHighlight& highlight,
                                         const DailyAllowance& allowance) = 0;
    // Highlights whose createdAt lies in the range, newest first.
    virtual std::vector<StoredHighlight> highlightsCreatedIn(const std::string& userId, TimeRange range) = 0;
    virtual std::optional<StoredHighlight> findHighlight(const std::string& userId,
                                                         const std::string& id) = 0;
    // False when the user has no highlight with that id.
    virtual bool deleteHighlight(const std::string& userId, const std::string& id) = 0;
    virtual FamilyTotals highlightTotals(const std::string& userId) = 0;

    virtual DailyUsage dailyUsage(const std::string& userId, const std::string& day) = 0;

    virtual std::optional<NotificationSettings> notificationSettings(const std::string& userId) = 0;
    virtual void saveNotificationSettings(const std::string& userId,
                                          const NotificationSettings& settings) = 0;

    // `fieldsJson` is the validated message as a JSON object text.
    virtual void addSupportMessage(const std::string& userId, SupportKind kind, const std::string& fieldsJson,
                                   UtcMillis receivedAt) = 0;

    // Removes every record of the user except the allowance counts of `today` (a UTC day key), which
    // stay so that deleting the account does not renew the day's allowances.
    virtual void deleteAccount(const std::string& userId, const std::string& today) = 0;

    // Atomically counts a manual summary in the allowance's day, stores it unprocessed and queues a
    // summary job for it (due at `now`). Over the allowance nothing changes.
    virtual SummaryRequestResult requestSummary(const std::string& userId, const SummaryScope& scope,
                                                const DailyAllowance& allowance, UtcMillis now) = 0;
    // Newest first (createdAt, then id).
    virtual std::vector<StoredSummary> summaries(const std::string& userId, const SummaryQuery& query) = 0;
    virtual std::optional<StoredSummary> findSummary(const std::string& userId, const std::string& id) = 0;

    // --- Background jobs. Several server instances may share one database: a job is held by one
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

    // The one read that is not scoped by a user: every user with enabled notification settings. Only
    // the scheduler calls it; no route does.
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
