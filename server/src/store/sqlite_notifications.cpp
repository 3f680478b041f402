// SqliteStore: notification settings and the confirmation of their address.

#include "store/sqlite_connection.h"
#include "store/sqlite_rows.h"
#include "store/sqlite_store.h"
#include "util/token_hash.h"
#include "util/uuid.h"

namespace lumiquill::server {

using sqlite::Connection;
using sqlite::Transaction;

namespace {

// Stores where a user's notifications go and proves that the address is theirs. Saving settings
// upserts one row per user; asking for a confirmation checks that row and the limits, then records
// a request and queues a job for it. The request can then be read back by its id, and a hashed
// token stored against it. Presenting the token's hash spends it and marks the address confirmed,
// provided the settings still hold it. An address counts as confirmed only while confirmed_email
// equals email.
constexpr UtcMillis kDayMillis = 86'400'000;

// Confirmation is computed, not stored as a flag: changing the email column undoes it by itself,
// and going back to the confirmed address restores it. COALESCE turns the null of a never
// confirmed row into 0.
std::optional<NotificationSettings> readSettings(Connection& db, const std::string& userId) {
    auto query =
        db.prepare("SELECT email, frequency, start_at, enabled, COALESCE(confirmed_email = email, 0), "
                   "review_size, review_email FROM notification_settings WHERE user_id = ?1");
    query.bind(1, userId);
    if (!query.step()) {
        return std::nullopt;
    }
    return NotificationSettings{query.text(0),         query.text(1),
                                query.integer(2),      query.integer(3) != 0,
                                query.integer(4) != 0, static_cast<int>(query.integer(5)),
                                query.integer(6) != 0};
}

// The query must take the user as ?1 and a time as ?2. COUNT(*) without GROUP BY gives one row
// even when nothing matches, so the result of step() needs no check.
std::int64_t count(Connection& db, const char* sql, const std::string& userId, UtcMillis since) {
    auto query = db.prepare(sql);
    query.bind(1, userId).bind(2, since);
    query.step();
    return query.integer(0);
}

} // namespace

std::optional<NotificationSettings> SqliteStore::notificationSettings(const std::string& userId) {
    return readSettings(reader(), userId);
}

NotificationSettings SqliteStore::saveNotificationSettings(const std::string& userId,
                                                           const NotificationSettings& settings,
                                                           bool addressVerified, UtcMillis now) {
    auto lease = acquire();
    Connection& db = *lease;
    Transaction tx(db, Transaction::Mode::Immediate);
    // The update branch tests ?8 and ?9 rather than excluded, because excluded already holds the
    // defaults: with a stored review_size of 8 and no size given, excluded.review_size would be 5,
    // while ?8 is null and keeps the 8. An unverified save binds a null ?6, which keeps the
    // address confirmed earlier. schedule_from survives only if the schedule was and stays enabled
    // with the same frequency and start; otherwise it restarts at `now`.
    db.prepare(
          "INSERT INTO notification_settings (user_id, email, frequency, start_at, enabled, confirmed_email, "
          "schedule_from, review_size, review_email) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, COALESCE(?8, 5), "
          "COALESCE(?9, 0)) ON CONFLICT (user_id) DO UPDATE SET "
          "email = excluded.email, frequency = excluded.frequency, start_at = excluded.start_at, "
          "enabled = excluded.enabled, review_size = COALESCE(?8, notification_settings.review_size), "
          "review_email = COALESCE(?9, notification_settings.review_email), "
          "confirmed_email = COALESCE(excluded.confirmed_email, notification_settings.confirmed_email), "
          "schedule_from = CASE WHEN notification_settings.enabled = 1 AND excluded.enabled = 1 AND "
          "notification_settings.frequency = excluded.frequency AND "
          "notification_settings.start_at = excluded.start_at THEN notification_settings.schedule_from "
          "ELSE excluded.schedule_from END")
        .bind(1, userId)
        .bind(2, settings.email)
        .bind(3, settings.frequency)
        .bind(4, settings.startAt)
        .bind(5, std::int64_t{settings.enabled ? 1 : 0})
        .bind(6, addressVerified ? std::optional<std::string>(settings.email) : std::nullopt)
        .bind(7, now)
        .bindInteger(8,
                     settings.reviewSize ? std::optional<std::int64_t>(*settings.reviewSize) : std::nullopt)
        .bindInteger(9, settings.reviewEmail ? std::optional<std::int64_t>(*settings.reviewEmail ? 1 : 0)
                                             : std::nullopt)
        .step();
    // Read back inside the transaction, so the caller gets the kept and defaulted values and the
    // computed confirmation. The upsert guarantees the row, which is why the optional is
    // dereferenced unchecked.
    NotificationSettings stored = *readSettings(db, userId);
    tx.commit();
    return stored;
}

ConfirmationRequestOutcome SqliteStore::requestEmailConfirmation(const std::string& userId,
                                                                 const std::string& email, UtcMillis now,
                                                                 const ConfirmationLimits& limits) {
    auto lease = acquire();
    Connection& db = *lease;
    Transaction tx(db, Transaction::Mode::Immediate); // the counts below and the insert, in turn
    const auto settings = readSettings(db, userId);
    // The caller's address must still be the one in the settings, so no mail is queued for an
    // address the user has since replaced.
    if (!settings || settings->email != email || settings->emailConfirmed) {
        return ConfirmationRequestOutcome::NotNeeded;
    }
    // A sliding window of 24 hours, not a calendar day. Only requests that were queued have a row
    // here, so refused ones don't use up the limit: with maxPerDay at 3, the fourth within 24
    // hours is refused.
    if (count(db, "SELECT COUNT(*) FROM email_confirmations WHERE user_id = ?1 AND requested_at > ?2", userId,
              now - kDayMillis) >= limits.maxPerDay) {
        return ConfirmationRequestOutcome::OverLimit;
    }
    // One mail an hour per address, whichever users ask for it.
    db.prepare("DELETE FROM confirmation_addresses WHERE last_sent_at <= ?1")
        .bind(1, now - limits.resendAfter)
        .step();
    // After the deletion above, a conflict can only meet a row younger than resendAfter, and the
    // WHERE then leaves it untouched. With resendAfter at one hour and a mail at 10:00, a request
    // at 10:59 changes nothing; at 11:00 the old row is gone and the insert succeeds.
    db.prepare("INSERT INTO confirmation_addresses (address_hash, last_sent_at) VALUES (?1, ?2) "
               "ON CONFLICT (address_hash) DO UPDATE SET last_sent_at = excluded.last_sent_at "
               "WHERE confirmation_addresses.last_sent_at <= ?3")
        .bind(1, addressHash(email))
        .bind(2, now)
        .bind(3, now - limits.resendAfter)
        .step();
    // changes() speaks of the latest write, so this must come before any other statement that
    // writes.
    if (db.changes() == 0) {
        return ConfirmationRequestOutcome::RecentlyQueued;
    }
    // Requests outlive their links (a day) and the day of the limit.
    db.prepare("DELETE FROM email_confirmations WHERE user_id = ?1 AND requested_at <= ?2")
        .bind(1, userId)
        .bind(2, now - 2 * kDayMillis)
        .step();
    // The same boundary as in confirmEmail, which accepts a token only while expires_at > now: no
    // token that could still confirm is dropped.
    db.prepare("DELETE FROM email_confirmation_tokens WHERE user_id = ?1 AND expires_at <= ?2")
        .bind(1, userId)
        .bind(2, now)
        .step();
    const std::string id = newUuidV4();
    db.prepare("INSERT INTO email_confirmations (id, user_id, email, requested_at) VALUES (?1, ?2, ?3, ?4)")
        .bind(1, id)
        .bind(2, userId)
        .bind(3, email)
        .bind(4, now)
        .step();
    // The job carries the request's id as its target, the id emailConfirmation looks up. Both are
    // written in one transaction, so neither is stored without the other.
    sqlite::insertJob(db, kConfirmationJob, userId, id, now);
    tx.commit();
    return ConfirmationRequestOutcome::Queued;
}

// Gives nullopt for an id that belongs to another user, as well as for a request already purged.
std::optional<EmailConfirmation> SqliteStore::emailConfirmation(const std::string& userId,
                                                                const std::string& id) {
    auto lease = acquire();
    auto query = (*lease).prepare(
        "SELECT id, user_id, email, requested_at FROM email_confirmations WHERE user_id = ?1 AND id = ?2");
    query.bind(1, userId).bind(2, id);
    if (!query.step()) {
        return std::nullopt;
    }
    return EmailConfirmation{query.text(0), query.text(1), query.text(2), query.integer(3)};
}

// Takes the hash, not the token itself. The row holds no address: confirmEmail finds it through
// confirmation_id, so the request must outlive its tokens.
void SqliteStore::addConfirmationToken(const EmailConfirmation& confirmation, const std::string& tokenHash,
                                       UtcMillis expiresAt) {
    auto lease = acquire();
    (*lease)
        .prepare("INSERT INTO email_confirmation_tokens (token_hash, confirmation_id, user_id, expires_at) "
                 "VALUES (?1, ?2, ?3, ?4)")
        .bind(1, tokenHash)
        .bind(2, confirmation.id)
        .bind(3, confirmation.userId)
        .bind(4, expiresAt)
        .step();
}

// Unknown covers a token that was never stored, is already spent, has expired or has lost its
// request; Stale means the settings no longer hold the address the link was made for.
ConfirmOutcome SqliteStore::confirmEmail(const std::string& tokenHash, UtcMillis now) {
    auto lease = acquire();
    Connection& db = *lease;
    // The write lock is taken before the token is read, so of two simultaneous uses of one link
    // only the first finds it.
    Transaction tx(db, Transaction::Mode::Immediate);
    auto token = db.prepare("SELECT t.user_id, t.expires_at, c.email FROM email_confirmation_tokens t "
                            "JOIN email_confirmations c ON c.id = t.confirmation_id WHERE t.token_hash = ?1");
    token.bind(1, tokenHash);
    if (!token.step()) {
        return ConfirmOutcome::Unknown;
    }
    const std::string userId = token.text(0);
    const UtcMillis expiresAt = token.integer(1);
    const std::string email = token.text(2);
    // Deleted before the expiry is looked at, so a token is spent by its first use whatever the
    // outcome.
    db.prepare("DELETE FROM email_confirmation_tokens WHERE token_hash = ?1").bind(1, tokenHash).step();
    ConfirmOutcome outcome = ConfirmOutcome::Unknown;
    if (expiresAt > now) {
        // Matching on the requested address keeps an old link from confirming a newer one. SQLite
        // counts matched rows even if their value stays the same, so a second link for an already
        // confirmed address still gives Confirmed.
        db.prepare(
              "UPDATE notification_settings SET confirmed_email = email WHERE user_id = ?1 AND email = ?2")
            .bind(1, userId)
            .bind(2, email)
            .step();
        outcome = db.changes() > 0 ? ConfirmOutcome::Confirmed : ConfirmOutcome::Stale;
    }
    // Reached for expired and stale tokens too, so that their deletion is kept.
    tx.commit();
    return outcome;
}

} // namespace lumiquill::server
