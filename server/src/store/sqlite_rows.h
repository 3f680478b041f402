#pragma once
// Row reading and writing shared by the SqliteStore source files.

#include "store/record_encoding.h"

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

// Inserts the highlight with its categories.
StoredHighlight insertHighlight(Connection& db, const std::string& userId, const NewHighlight& highlight,
                                const HighlightKeys& keys);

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
