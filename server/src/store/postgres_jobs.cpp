// PostgresStore: the job queue and the summary e-mails. A claim locks the chosen row with
// FOR UPDATE SKIP LOCKED inside its transaction, so concurrent claimers on any number of instances
// pass over each other's rows instead of waiting for them or taking the same one.

#include "store/pg_connection.h"
#include "store/pg_rows.h"
#include "store/postgres_store.h"
#include "store/record_encoding.h"
#include "util/uuid.h"

namespace lumiquill::server {

using pg::Connection;
using pg::param;
using pg::Result;
using pg::Transaction;

namespace {

// Ends the owner's lease with the given state; false when the owner does not hold it.
bool releaseLease(Connection& db, const std::string& jobId, const std::string& owner,
                  const std::string& state, const std::optional<std::string>& error = std::nullopt) {
    // The owner and the state are tested in the same statement that clears them, so a worker whose
    // job has since been claimed by another changes no row and gets false. The expiry time is not
    // tested: an owner that is late, but whose job nobody has taken yet, can still end it. Without
    // an error the COALESCE keeps the message of an earlier attempt.
    return db.run("UPDATE jobs SET state = $3, lease_owner = NULL, lease_expires_at = NULL, "
                  "last_error = COALESCE($4, last_error) WHERE id = $1 AND lease_owner = $2 AND state = "
                  "'running'",
                  {jobId, owner, state, error})
               .affected() > 0;
}

// Runs inside the caller's transaction, after releaseLease has shown that the caller still holds
// the job; otherwise a worker that lost its lease could overwrite its successor's text.
void writeContent(Connection& db, const ClaimedJob& job, const SummaryContent& content) {
    db.run("UPDATE summaries SET title = $3, text = $4, highlights = $5, processed = true "
           "WHERE id = $1 AND user_id = $2",
           {job.targetId, job.userId, content.title, content.text, toJsonRefs(content.highlights)});
}

} // namespace

// The job stays with `owner` until one of the complete, retry or fail methods ends the lease under
// that same name. If none does, it can be claimed again once the lease runs out.
std::optional<ClaimedJob> PostgresStore::claimJob(const std::string& owner, UtcMillis now,
                                                  UtcMillis leaseMillis) {
    auto lease = acquire();
    Connection& db = *lease;
    Transaction tx(db);
    // A running job whose lease has expired counts as due, which is how the work of a stopped
    // instance is picked up. A claim leaves next_attempt_at alone, so such a job keeps its place:
    // at now = 1000, one with next_attempt_at 400 and a lease that ended at 950 goes before a
    // queued one due at 900.
    const Result due = db.run("SELECT id, kind, user_id, target_id, attempts FROM jobs "
                              "WHERE (state = 'queued' AND next_attempt_at <= $1::bigint) "
                              "OR (state = 'running' AND lease_expires_at <= $1::bigint) "
                              "ORDER BY next_attempt_at, id LIMIT 1 FOR UPDATE SKIP LOCKED",
                              {param(now)});
    if (due.rows() == 0) {
        return std::nullopt;
    }
    // The attempt is counted when it starts, not when it ends, so one that never reports back is
    // counted too: a row holding 2 gives job.attempts 3, and 3 is written back.
    ClaimedJob job{due.text(0, 0), due.text(0, 1), due.text(0, 2), due.text(0, 3),
                   static_cast<int>(due.integer(0, 4)) + 1};
    db.run("UPDATE jobs SET state = 'running', lease_owner = $2, lease_expires_at = $3::bigint, "
           "attempts = $4::integer WHERE id = $1",
           {job.id, owner, param(now + leaseMillis), param(std::int64_t{job.attempts})});
    // Commit ends the row lock. From here the lease columns alone keep other claimers away, so no
    // transaction stays open while the job is worked on.
    tx.commit();
    return job;
}

// `until` is a point in time, not a duration like the leaseMillis of claimJob. False tells the
// worker that the job has ended or belongs to another owner.
bool PostgresStore::renewLease(const std::string& jobId, const std::string& owner, UtcMillis until) {
    auto lease = acquire();
    return (*lease)
               .run("UPDATE jobs SET lease_expires_at = $3::bigint "
                    "WHERE id = $1 AND lease_owner = $2 AND state = 'running'",
                    {jobId, owner, param(until)})
               .affected() > 0;
}

bool PostgresStore::completeJob(const std::string& jobId, const std::string& owner) {
    auto lease = acquire();
    return releaseLease(*lease, jobId, owner, "done");
}

bool PostgresStore::completeSummaryJob(const ClaimedJob& job, const std::string& owner,
                                       const SummaryContent& content) {
    requireStorableText(content);
    auto lease = acquire();
    Connection& db = *lease;
    Transaction tx(db);
    // Releasing first also locks the job's row until the commit, so no other claimer can take the
    // job while the content is written. On false the transaction ends without a commit and the
    // summary stays as it was.
    if (!releaseLease(db, job.id, owner, "done")) {
        return false;
    }
    writeContent(db, job, content);
    tx.commit();
    return true;
}

// The attempts count is left as it is, so it goes on growing over the retries. claimJob passes
// over the job until nextAttemptAt is reached.
bool PostgresStore::retryJob(const std::string& jobId, const std::string& owner, const std::string& error,
                             UtcMillis nextAttemptAt) {
    auto lease = acquire();
    return (*lease)
               .run("UPDATE jobs SET state = 'queued', lease_owner = NULL, lease_expires_at = NULL, "
                    "last_error = $3, next_attempt_at = $4::bigint "
                    "WHERE id = $1 AND lease_owner = $2 AND state = 'running'",
                    {jobId, owner, error, param(nextAttemptAt)})
               .affected() > 0;
}

// The state 'failed' matches neither condition in claimJob, so the job is not claimed again.
bool PostgresStore::failJob(const ClaimedJob& job, const std::string& owner, const std::string& error,
                            const std::string& failureText) {
    auto lease = acquire();
    Connection& db = *lease;
    Transaction tx(db);
    if (!releaseLease(db, job.id, owner, "failed", error)) {
        return false;
    }
    // A summary has a row of its own to settle: it gets the failure text, an empty title and no
    // highlights, and is marked processed like a finished one. For other kinds the error is kept
    // in the job row only.
    if (job.kind == kSummaryJob) {
        writeContent(db, job, {"", failureText, {}});
    }
    tx.commit();
    return true;
}

namespace pg {

// Columns are read by position, in the order enabledNotificationSchedules selects them. The fixed
// `true` stands for a confirmed address, so a query passed here must select only rows where
// confirmed_email equals email.
std::vector<NotificationSchedule> readSchedules(const Result& rows) {
    std::vector<NotificationSchedule> result;
    for (int row = 0; row < rows.rows(); ++row) {
        result.push_back(
            {rows.text(row, 0),
             {rows.text(row, 1), rows.text(row, 2), rows.integer(row, 3), rows.boolean(row, 4), true},
             rows.integer(row, 5)});
    }
    return result;
}

} // namespace pg

std::vector<NotificationSchedule> PostgresStore::enabledNotificationSchedules() {
    auto lease = acquire();
    const Result rows = (*lease).run("SELECT user_id, email, frequency, start_at, enabled, schedule_from "
                                     "FROM notification_settings WHERE enabled AND confirmed_email = email "
                                     "ORDER BY user_id COLLATE \"C\"");
    return pg::readSchedules(rows);
}

bool PostgresStore::enqueueScheduledMail(const std::string& userId, UtcMillis occurrenceAt,
                                         UtcMillis periodStart, UtcMillis periodEnd, UtcMillis now) {
    auto lease = acquire();
    Connection& db = *lease;
    Transaction tx(db);
    const std::string id = newUuidV4();
    // A concurrent insert of the same occurrence waits on the unique index, then does nothing.
    const Result inserted = db.run(
        "INSERT INTO scheduled_mails (id, user_id, occurrence_at, period_start, period_end) "
        "VALUES ($1, $2, $3::bigint, $4::bigint, $5::bigint) ON CONFLICT (user_id, occurrence_at) DO NOTHING",
        {id, userId, param(occurrenceAt), param(periodStart), param(periodEnd)});
    // The occurrence already has its mail, and the job was committed together with it. Adding
    // another job here would send the same mail twice.
    if (inserted.affected() == 0) {
        return false;
    }
    // The mail's id becomes the job's target, which completeMailJob later uses to find the
    // scheduled_mails row. Both rows commit together, so neither exists without the other.
    pg::insertJob(db, kMailJob, userId, id, now);
    tx.commit();
    return true;
}

std::optional<ScheduledMail> PostgresStore::scheduledMail(const std::string& userId, const std::string& id) {
    auto lease = acquire();
    const Result rows = (*lease).run("SELECT occurrence_at, period_start, period_end, sent_at IS NOT NULL "
                                     "FROM scheduled_mails WHERE user_id = $1 AND id = $2",
                                     {userId, id});
    if (rows.rows() == 0) {
        return std::nullopt;
    }
    return ScheduledMail{
        id, userId, rows.integer(0, 0), rows.integer(0, 1), rows.integer(0, 2), rows.boolean(0, 3)};
}

// The end of the job, the stored summary and the sent mark commit as one. If the lease is lost,
// none of them is written.
bool PostgresStore::completeMailJob(const ClaimedJob& job, const std::string& owner,
                                    const SummaryScope& scope, const SummaryContent& content, UtcMillis now) {
    auto lease = acquire();
    Connection& db = *lease;
    Transaction tx(db);
    if (!releaseLease(db, job.id, owner, "done")) {
        return false;
    }
    const StoredSummary summary = pg::insertSummary(db, job.userId, scope, content, true, now);
    db.run("UPDATE scheduled_mails SET sent_at = $3::bigint, summary_id = $4 WHERE id = $1 AND user_id = $2",
           {job.targetId, job.userId, param(now), summary.id});
    tx.commit();
    return true;
}

} // namespace lumiquill::server
