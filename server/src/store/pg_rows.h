#pragma once
// Row reading and writing shared by the PostgresStore source files.

#include "store/record_encoding.h"

#include <cstdint>
#include <string>

namespace lumiquill::server::pg {

class Connection;
class Result;

// A row selected with kHighlightColumns.
StoredHighlight readHighlight(const Result& rows, int row);

// A text[] parameter in PostgreSQL's array syntax, each element quoted.
std::string textArray(const std::vector<std::string>& items);

// A row selected with kSummaryColumns.
StoredSummary readSummary(const Result& rows, int row);

StoredSummary insertSummary(Connection& db, const std::string& userId, const SummaryScope& scope,
                            const SummaryContent& content, bool processed, UtcMillis now);

// Rows of user_id, email, frequency, start_at, enabled, schedule_from, of confirmed addresses.
std::vector<NotificationSchedule> readSchedules(const Result& rows);

// The change feed's part of a write transaction (postgres_changes.cpp). Every transaction that changes the
// user's highlights takes the next number of the user's changes, first of all its locks, and the rows it
// writes carry it; the counter row stays locked until it ends, so the user's writes take turns and their
// numbers commit in order.
//
// The statement that takes it, $1 the user, answering last_seq: for a WITH clause of a statement's own.
inline constexpr const char* kNextChangeSeq =
    "INSERT INTO highlight_change_counters (user_id, last_seq) VALUES ($1, 1) ON CONFLICT (user_id) DO "
    "UPDATE "
    "SET last_seq = highlight_change_counters.last_seq + 1 RETURNING last_seq";
std::int64_t nextChangeSeq(Connection& db, const std::string& userId);
// Deletes the highlight and remembers its deletion, by the transaction numbered `changeSeq`, as of `now`;
// false when the user has no highlight with that id.
bool deleteRemembered(Connection& db, const std::string& userId, const std::string& highlightId,
                      std::int64_t changeSeq, UtcMillis now);
// The statement that forgets the user's deletions made before $2 ($1 the user) and raises the number up to
// which deletions may be forgotten past them.
inline constexpr const char* kForgetOldDeletions =
    "WITH forgotten AS (DELETE FROM highlight_deletions WHERE user_id = $1 AND deleted_at < $2::bigint "
    "RETURNING change_seq) UPDATE highlight_change_counters SET purged_through = GREATEST(purged_through, "
    "(SELECT MAX(change_seq) FROM forgotten)) WHERE user_id = $1 AND EXISTS (SELECT 1 FROM forgotten)";
// For the deletion of the account, first of its statements: forgets every change of the user, and every
// position in their feed with them, so a walk begun before must begin again.
void forgetChanges(Connection& db, const std::string& userId);

// A job due at `now`.
void insertJob(Connection& db, const char* kind, const std::string& userId, const std::string& targetId,
               UtcMillis now);

} // namespace lumiquill::server::pg
