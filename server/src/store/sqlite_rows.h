#pragma once
// Row reading and writing shared by the SqliteStore source files.

#include "store/record_encoding.h"

#include <cstdint>
#include <optional>
#include <string>

namespace lumiquill::server::sqlite {

class Connection;
class Statement;

// A row selected with kHighlightColumns.
StoredHighlight readHighlight(const Statement& row);

// The keys a highlight is stored under: its dedupe key and passage key, and an imported one's book key.
struct HighlightKeys {
    std::string dedupe;
    std::string passage;
    std::optional<std::string> book;
};

// Inserts the highlight with its categories, as changed by the write transaction numbered `changeSeq`.
StoredHighlight insertHighlight(Connection& db, const std::string& userId, const NewHighlight& highlight,
                                const HighlightKeys& keys, std::int64_t changeSeq);

// The change feed's part of a write transaction (sqlite_changes.cpp). The next number of the user's
// changes, taken once by every transaction that changes the user's highlights; the rows it writes carry it.
std::int64_t nextChangeSeq(Connection& db, const std::string& userId);
// Remembers the deletion of the highlight, by the transaction numbered `changeSeq`, and forgets the user's
// deletions remembered longer than kDeletionsRemembered before `now`.
void rememberDeletion(Connection& db, const std::string& userId, const std::string& highlightId,
                      std::int64_t changeSeq, UtcMillis now);
// For the deletion of the account: forgets every change of the user, and every position in their feed with
// them, so a walk begun before must begin again.
void forgetChanges(Connection& db, const std::string& userId);

// The categories of a highlight, in their order.
void insertCategories(Connection& db, const std::string& highlightId,
                      const std::vector<Category>& categories);

// A row selected with kSummaryColumns.
StoredSummary readSummary(const Statement& row);

StoredSummary insertSummary(Connection& db, const std::string& userId, const SummaryScope& scope,
                            const SummaryContent& content, bool processed, UtcMillis now);

// A job due at `now`.
void insertJob(Connection& db, const char* kind, const std::string& userId, const std::string& targetId,
               UtcMillis now);

} // namespace lumiquill::server::sqlite
