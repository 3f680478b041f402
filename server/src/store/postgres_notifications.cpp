// PostgresStore: notification settings and the confirmation of their address.

#include "store/pg_connection.h"
#include "store/pg_rows.h"
#include "store/postgres_store.h"
#include "util/token_hash.h"
#include "util/uuid.h"

namespace lumiquill::server {

using pg::Connection;
using pg::param;
using pg::Result;
using pg::Transaction;

namespace {

// 24 * 60 * 60 * 1000 milliseconds.
constexpr UtcMillis kDayMillis = 86'400'000;

// `lock` holds the row until the transaction ends, so requests of one user take turns.
std::optional<NotificationSettings> readSettings(Connection& db, const std::string& userId,
                                                 bool lock = false) {
    // An address counts as confirmed only while it equals confirmed_email, so changing the address
    // withdraws the confirmation without another write. With no confirmed address the comparison
    // gives NULL, which COALESCE turns into false.
    const Result rows =
        db.run(std::string("SELECT email, frequency, start_at, enabled, "
                           "COALESCE(confirmed_email = email, false), review_size, review_email "
                           "FROM notification_settings WHERE user_id = $1") +
                   (lock ? " FOR UPDATE" : ""),
               {userId});
    // With no row there is nothing for FOR UPDATE to lock, so the caller then holds no lock
    // either.
    if (rows.rows() == 0) {
        return std::nullopt;
    }
    return NotificationSettings{rows.text(0, 0),    rows.text(0, 1),    rows.integer(0, 2),
                                rows.boolean(0, 3), rows.boolean(0, 4), static_cast<int>(rows.integer(0, 5)),
                                rows.boolean(0, 6)};
}

} // namespace

std::optional<NotificationSettings> PostgresStore::notificationSettings(const std::string& userId) {
    auto lease = acquire();
    return readSettings(*lease, userId);
}

// An unverified save passes NULL for confirmed_email and the upsert keeps the stored one. A user
// who changes from one confirmed address to another and then back is therefore confirmed again
// without a new mail.
NotificationSettings PostgresStore::saveNotificationSettings(const std::string& userId,
                                                             const NotificationSettings& settings,
                                                             bool addressVerified, UtcMillis now) {
    auto lease = acquire();
    Connection& db = *lease;
    Transaction tx(db);
    // The update takes $8 and $9 rather than the excluded values, which already carry the defaults
    // of a new row: with 8 stored and no size given, excluded would hold 5, while $8 is NULL and
    // keeps the 8. schedule_from stays only if the schedule was enabled, remains so and has the
    // same frequency and start; any other save begins it again at `now`.
    db.run(
        "INSERT INTO notification_settings (user_id, email, frequency, start_at, enabled, confirmed_email, "
        "schedule_from, review_size, review_email) VALUES ($1, $2, $3, $4::bigint, $5::boolean, $6, "
        "$7::bigint, "
        "COALESCE($8::integer, 5), COALESCE($9::boolean, false)) ON CONFLICT (user_id) DO UPDATE SET "
        "email = excluded.email, frequency = excluded.frequency, start_at = excluded.start_at, "
        "enabled = excluded.enabled, review_size = COALESCE($8::integer, notification_settings.review_size), "
        "review_email = COALESCE($9::boolean, notification_settings.review_email), "
        "confirmed_email = COALESCE(excluded.confirmed_email, notification_settings.confirmed_email), "
        "schedule_from = CASE WHEN notification_settings.enabled AND excluded.enabled AND "
        "notification_settings.frequency = excluded.frequency AND "
        "notification_settings.start_at = excluded.start_at THEN notification_settings.schedule_from "
        "ELSE excluded.schedule_from END",
        {userId, settings.email, settings.frequency, param(settings.startAt), param(settings.enabled),
         addressVerified ? std::optional<std::string>(settings.email) : std::nullopt, param(now),
         settings.reviewSize ? std::optional(param(std::int64_t{*settings.reviewSize})) : std::nullopt,
         settings.reviewEmail ? std::optional(param(*settings.reviewEmail)) : std::nullopt});
    // Read back because the row can differ from `settings` where stored values were kept. It was
    // written in this same transaction, so the result is present.
    NotificationSettings stored = *readSettings(db, userId);
    tx.commit();
    return stored;
}

ConfirmationRequestOutcome PostgresStore::requestEmailConfirmation(const std::string& userId,
                                                                   const std::string& email, UtcMillis now,
                                                                   const ConfirmationLimits& limits) {
    auto lease = acquire();
    Connection& db = *lease;
    Transaction tx(db);
    // The row lock is held over the count and the insert below. Without it, two requests at once
    // could both count one below the limit and both be queued.
    const auto settings = readSettings(db, userId, true);
    if (!settings || settings->email != email || settings->emailConfirmed) {
        return ConfirmationRequestOutcome::NotNeeded;
    }
    // The limit covers the last 24 hours, not a calendar day. Requests turned away leave no row
    // and so don't count: with a maxPerDay of 3, a fourth is refused until the oldest of the three
    // is a full day old.
    if (db.run("SELECT COUNT(*) FROM email_confirmations WHERE user_id = $1 AND requested_at > $2::bigint",
               {userId, param(now - kDayMillis)})
            .integer(0, 0) >= limits.maxPerDay) {
        return ConfirmationRequestOutcome::OverLimit;
    }
    // One mail an hour per address, whichever users ask for it: the upsert's row lock makes requests
    // for one address take turns, and the later one finds the earlier one's time. Rows past the hour
    // go; those another request holds are left to the next one (no waiting, so no deadlock).
    db.run("DELETE FROM confirmation_addresses WHERE address_hash IN (SELECT address_hash FROM "
           "confirmation_addresses WHERE last_sent_at <= $1::bigint FOR UPDATE SKIP LOCKED)",
           {param(now - limits.resendAfter)});
    // No affected row means the address had a mail too recently. With a resendAfter of 3,600,000
    // and a last_sent_at of 1,000,000, a request at 4,599,999 is refused and one at 4,600,000
    // passes. The new time lasts only if the transaction commits, so a failure further down
    // doesn't use up the address's turn.
    if (db.run("INSERT INTO confirmation_addresses (address_hash, last_sent_at) VALUES ($1, $2::bigint) "
               "ON CONFLICT (address_hash) DO UPDATE SET last_sent_at = excluded.last_sent_at "
               "WHERE confirmation_addresses.last_sent_at <= $3::bigint",
               {addressHash(email), param(now), param(now - limits.resendAfter)})
            .affected() == 0) {
        return ConfirmationRequestOutcome::RecentlyQueued;
    }
    // Requests outlive their links (a day) and the day of the limit.
    db.run("DELETE FROM email_confirmations WHERE user_id = $1 AND requested_at <= $2::bigint",
           {userId, param(now - 2 * kDayMillis)});
    // The same boundary as in confirmEmail, which accepts a token only while expires_at is later
    // than now, so no link that still works is removed.
    db.run("DELETE FROM email_confirmation_tokens WHERE user_id = $1 AND expires_at <= $2::bigint",
           {userId, param(now)});
    const std::string id = newUuidV4();
    db.run(
        "INSERT INTO email_confirmations (id, user_id, email, requested_at) VALUES ($1, $2, $3, $4::bigint)",
        {id, userId, email, param(now)});
    // The job's target is the request's id, under which emailConfirmation finds the address.
    // Committing both with the address's new time means a mail is queued exactly when it is
    // counted.
    pg::insertJob(db, kConfirmationJob, userId, id, now);
    tx.commit();
    return ConfirmationRequestOutcome::Queued;
}

// Gives the address as it was when requested, which may no longer be the one in the settings. The
// result is empty once a later request has cleared the row away.
std::optional<EmailConfirmation> PostgresStore::emailConfirmation(const std::string& userId,
                                                                  const std::string& id) {
    auto lease = acquire();
    const Result rows = (*lease).run(
        "SELECT id, user_id, email, requested_at FROM email_confirmations WHERE user_id = $1 AND id = $2",
        {userId, id});
    if (rows.rows() == 0) {
        return std::nullopt;
    }
    return EmailConfirmation{rows.text(0, 0), rows.text(0, 1), rows.text(0, 2), rows.integer(0, 3)};
}

// Only the token's hash is stored, so confirmEmail must be given the same hash. The confirmation
// id ties the token to the address it was made for.
void PostgresStore::addConfirmationToken(const EmailConfirmation& confirmation, const std::string& tokenHash,
                                         UtcMillis expiresAt) {
    auto lease = acquire();
    (*lease).run("INSERT INTO email_confirmation_tokens (token_hash, confirmation_id, user_id, expires_at) "
                 "VALUES ($1, $2, $3, $4::bigint)",
                 {tokenHash, confirmation.id, confirmation.userId, param(expiresAt)});
}

ConfirmOutcome PostgresStore::confirmEmail(const std::string& tokenHash, UtcMillis now) {
    auto lease = acquire();
    Connection& db = *lease;
    Transaction tx(db);
    // Deleting it is what makes it single-use: of two concurrent uses only one gets the row.
    const Result token = db.run("DELETE FROM email_confirmation_tokens WHERE token_hash = $1 "
                                "RETURNING user_id, expires_at, confirmation_id",
                                {tokenHash});
    if (token.rows() == 0) {
        return ConfirmOutcome::Unknown;
    }
    // An expired token keeps this outcome, so the caller can't tell it from one that never existed
    // or was already used.
    ConfirmOutcome outcome = ConfirmOutcome::Unknown;
    if (token.integer(0, 1) > now) {
        // The address of the request must still be the one in the settings. If the user asked for
        // one address and has since saved another, no row matches, the outcome is Stale and the
        // new address stays unconfirmed.
        const Result updated =
            db.run("UPDATE notification_settings s SET confirmed_email = c.email FROM email_confirmations c "
                   "WHERE c.id = $2 AND s.user_id = $1 AND c.user_id = $1 AND s.email = c.email",
                   {token.text(0, 0), token.text(0, 2)});
        outcome = updated.affected() > 0 ? ConfirmOutcome::Confirmed : ConfirmOutcome::Stale;
    }
    // Commits for Stale and expired tokens too, so that the deletion lasts; a rollback would leave
    // the token usable again.
    tx.commit();
    return outcome;
}

} // namespace lumiquill::server
