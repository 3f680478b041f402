#pragma once
// Row reading and writing shared by the PostgresStore source files.

#include "store/record_encoding.h"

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

// A job due at `now`.
void insertJob(Connection& db, const char* kind, const std::string& userId, const std::string& targetId,
               UtcMillis now);

} // namespace lumiquill::server::pg
