// SqliteStore: the job queue and the summary e-mails. Claims run inside BEGIN IMMEDIATE, so two
// instances on one database file take turns and never lease the same job.

#include "store/record_encoding.h"
#include "store/sqlite_connection.h"
#include "store/sqlite_rows.h"
#include "store/sqlite_store.h"
#include "util/uuid.h"

namespace lumiquill::server {

using sqlite::Connection;
using sqlite::Transaction;

namespace {

// Ends the owner's lease with the given state; false when the owner does not hold it.
bool releaseLease(Connection& db, const std::string& jobId, const std::string& owner, std::string_view state,
                  const std::optional<std::string>& error = std::nullopt) {
    // The owner and state conditions are the whole check. The expiry time is not looked at, so an
    // owner whose lease ran out can still finish the job as long as nobody else has claimed it.
    // Without a new error, COALESCE keeps the earlier one.
    db.prepare(
          "UPDATE jobs SET state = ?3, lease_owner = NULL, lease_expires_at = NULL, "
          "last_error = COALESCE(?4, last_error) WHERE id = ?1 AND lease_owner = ?2 AND state = 'running'")
        .bind(1, jobId)
        .bind(2, owner)
        .bind(3, state)
        .bind(4, error)
        .step();
    // No row changed means that the job is gone, has ended or belongs to another owner.
    return db.changes() > 0;
}

// Sets `processed` along with the content, for a finished summary and for a failure text alike. A
// summary that no longer exists matches no row, and that is not an error.
void writeContent(Connection& db, const ClaimedJob& job, const SummaryContent& content) {
    db.prepare("UPDATE summaries SET title = ?3, text = ?4, highlights = ?5, processed = 1 "
               "WHERE id = ?1 AND user_id = ?2")
        .bind(1, job.targetId)
        .bind(2, job.userId)
        .bind(3, content.title)
        .bind(4, content.text)
        .bind(5, toJsonRefs(content.highlights))
        .step();
}

} // namespace

std::optional<ClaimedJob> SqliteStore::claimJob(const std::string& owner, UtcMillis now,
                                                UtcMillis leaseMillis) {
    auto lease = acquire();
    Connection& db = *lease;
    // The choice and the update need one write lock: with a plain BEGIN, two claimers could both
    // read the same job as due.
    Transaction tx(db, Transaction::Mode::Immediate);
    // A running job is due again when its lease has expired, which is how work left by a stopped
    // owner is picked up. With now = 1000, a lease that ends at 1000 already counts as expired.
    auto due = db.prepare("SELECT id, kind, user_id, target_id, attempts FROM jobs "
                          "WHERE (state = 'queued' AND next_attempt_at <= ?1) "
                          "OR (state = 'running' AND lease_expires_at <= ?1) "
                          "ORDER BY next_attempt_at, id LIMIT 1");
    due.bind(1, now);
    if (!due.step()) {
        return std::nullopt;
    }
    // This claim is counted at once, so the first one returns 1, and an attempt whose owner
    // vanished counts too.
    ClaimedJob job{due.text(0), due.text(1), due.text(2), due.text(3), static_cast<int>(due.integer(4)) + 1};
    db.prepare("UPDATE jobs SET state = 'running', lease_owner = ?2, lease_expires_at = ?3, attempts = ?4 "
               "WHERE id = ?1")
        .bind(1, job.id)
        .bind(2, owner)
        .bind(3, now + leaseMillis)
        .bind(4, std::int64_t{job.attempts})
        .step();
    tx.commit();
    return job;
}

// `until` is a point in time, while claimJob takes a duration. False means the owner no longer
// holds the job and its result will be refused.
bool SqliteStore::renewLease(const std::string& jobId, const std::string& owner, UtcMillis until) {
    auto lease = acquire();
    Connection& db = *lease;
    db.prepare(
          "UPDATE jobs SET lease_expires_at = ?3 WHERE id = ?1 AND lease_owner = ?2 AND state = 'running'")
        .bind(1, jobId)
        .bind(2, owner)
        .bind(3, until)
        .step();
    return db.changes() > 0;
}

bool SqliteStore::completeJob(const std::string& jobId, const std::string& owner) {
    auto lease = acquire();
    return releaseLease(*lease, jobId, owner, "done");
}

bool SqliteStore::completeSummaryJob(const ClaimedJob& job, const std::string& owner,
                                     const SummaryContent& content) {
    // Checked before the job is touched: if this throws, the job is still running under its owner,
    // who can then fail or retry it.
    requireStorableText(content);
    auto lease = acquire();
    Connection& db = *lease;
    Transaction tx(db, Transaction::Mode::Immediate);
    // The lease is ended before anything is written, so an owner that lost the job cannot
    // overwrite the summary of the one that took it over. Both writes commit together, so a job is
    // not marked done without its content.
    if (!releaseLease(db, job.id, owner, "done")) {
        return false;
    }
    writeContent(db, job, content);
    tx.commit();
    return true;
}

bool SqliteStore::retryJob(const std::string& jobId, const std::string& owner, const std::string& error,
                           UtcMillis nextAttemptAt) {
    auto lease = acquire();
    Connection& db = *lease;
    Transaction tx(db, Transaction::Mode::Immediate);
    // `attempts` is left as it is, since claimJob has already counted this one.
    if (!releaseLease(db, jobId, owner, "queued", error)) {
        return false;
    }
    // No owner check is needed here: the release above succeeded and the write lock is still held.
    // Outside the transaction, another claimer could see the job queued with its old, already past
    // time and run it at once.
    db.prepare("UPDATE jobs SET next_attempt_at = ?2 WHERE id = ?1")
        .bind(1, jobId)
        .bind(2, nextAttemptAt)
        .step();
    tx.commit();
    return true;
}

bool SqliteStore::failJob(const ClaimedJob& job, const std::string& owner, const std::string& error,
                          const std::string& failureText) {
    auto lease = acquire();
    Connection& db = *lease;
    Transaction tx(db, Transaction::Mode::Immediate);
    // claimJob picks only queued and running jobs, so a failed one is not tried again.
    if (!releaseLease(db, job.id, owner, "failed", error)) {
        return false;
    }
    // The summary gets the failure text with no title and no highlights, and so ends up processed.
    // For other kinds only the job row changes.
    if (job.kind == kSummaryJob) {
        writeContent(db, job, {"", failureText, {}});
    }
    tx.commit();
    return true;
}

std::vector<NotificationSchedule> SqliteStore::enabledNotificationSchedules() {
    auto lease = acquire();
    // An address changed after it was confirmed no longer equals confirmed_email, and a NULL there
    // equals nothing, so neither gets mail.
    auto rows = (*lease).prepare(
        "SELECT user_id, email, frequency, start_at, enabled, schedule_from FROM "
        "notification_settings WHERE enabled = 1 AND confirmed_email = email ORDER BY user_id");
    std::vector<NotificationSchedule> result;
    while (rows.step()) {
        result.push_back({rows.text(0),
                          {rows.text(1), rows.text(2), rows.integer(3), rows.integer(4) != 0, true},
                          rows.integer(5)});
    }
    return result;
}

bool SqliteStore::enqueueScheduledMail(const std::string& userId, UtcMillis occurrenceAt,
                                       UtcMillis periodStart, UtcMillis periodEnd, UtcMillis now) {
    auto lease = acquire();
    Connection& db = *lease;
    Transaction tx(db, Transaction::Mode::Immediate);
    const std::string id = newUuidV4();
    // One mail per user and occurrence: when two instances schedule the same one, the second
    // insert does nothing.
    db.prepare("INSERT INTO scheduled_mails (id, user_id, occurrence_at, period_start, period_end) "
               "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (user_id, occurrence_at) DO NOTHING")
        .bind(1, id)
        .bind(2, userId)
        .bind(3, occurrenceAt)
        .bind(4, periodStart)
        .bind(5, periodEnd)
        .step();
    // Without this return, the repeat would queue a job for an id that has no mail row.
    if (db.changes() == 0) {
        return false;
    }
    // The mail's id becomes the job's target, which completeMailJob later uses to find the row.
    sqlite::insertJob(db, kMailJob, userId, id, now);
    tx.commit();
    return true;
}

std::optional<ScheduledMail> SqliteStore::scheduledMail(const std::string& userId, const std::string& id) {
    auto lease = acquire();
    auto row = (*lease).prepare("SELECT occurrence_at, period_start, period_end, sent_at IS NOT NULL "
                                "FROM scheduled_mails WHERE user_id = ?1 AND id = ?2");
    // The user id is part of the lookup, so another user's mail id gives nullopt, as an unknown
    // one does.
    row.bind(1, userId).bind(2, id);
    if (!row.step()) {
        return std::nullopt;
    }
    return ScheduledMail{id, userId, row.integer(0), row.integer(1), row.integer(2), row.integer(3) != 0};
}

bool SqliteStore::completeMailJob(const ClaimedJob& job, const std::string& owner, const SummaryScope& scope,
                                  const SummaryContent& content, UtcMillis now) {
    auto lease = acquire();
    Connection& db = *lease;
    Transaction tx(db, Transaction::Mode::Immediate);
    // The job's end, the stored summary and the sent mark are saved together or not at all. If a
    // write throws, the job stays running and can be claimed again when its lease expires.
    if (!releaseLease(db, job.id, owner, "done")) {
        return false;
    }
    // Inserted before the mail row is updated, because that row stores the new summary's id.
    const StoredSummary summary = sqlite::insertSummary(db, job.userId, scope, content, true, now);
    db.prepare("UPDATE scheduled_mails SET sent_at = ?3, summary_id = ?4 WHERE id = ?1 AND user_id = ?2")
        .bind(1, job.targetId)
        .bind(2, job.userId)
        .bind(3, now)
        .bind(4, summary.id)
        .step();
    tx.commit();
    return true;
}

} // namespace lumiquill::server
