#pragma once
// What an import does with each record, the same on every store: a passage stored before (by its
// passage key) or a re-highlight of an imported one (the same book, spans that meet, one text holding
// the other once case and blanks are set aside) is a duplicate that keeps the longer text and the
// latest note; anything else is added while the day's allowance lasts. Captures are found, so their
// passages are not imported again, but never changed. The store supplies the rows, inside the one
// transaction it opened for the import.

#include "store/import_store.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumiquill::server {

// One span lookup of a batch: the book's imported highlights that meet `span`, none of them longer
// than `longest`.
struct SpanLookup {
    std::string bookKey;
    TextSpan span;
    std::int64_t longest = 0;
};

// A row found for a batch, with the passage or book key it was looked up by.
struct FoundRow {
    std::string key;
    StoredHighlight row;
};

// The reads and writes of one import, all inside its transaction. Every call is scoped by the user the
// store began the import for.
class ImportRows {
public:
    virtual ~ImportRows() = default;
    // Highlights imports added on `day` so far.
    virtual int importedOn(const std::string& day) = 0;
    // A highlight with the passage key; an imported one when there are both.
    virtual std::optional<StoredHighlight> withPassage(const std::string& passageKey) = 0;
    // The longest span (last less first) of the book's imported highlights; 0 when it has none.
    virtual std::int64_t longestSpan(const std::string& bookKey) = 0;
    // The imported highlights of the book whose spans meet `span`, the latest starting first. None of
    // the book's spans is longer than `longest`, so the rows to look at start within that distance
    // before `span` and the lookup stays a short range of the index however large the book.
    virtual std::vector<StoredHighlight> meeting(const std::string& bookKey, TextSpan span,
                                                 std::int64_t longest) = 0;
    // Every highlight with one of the passage keys. By default one withPassage() each.
    virtual std::vector<FoundRow> withPassages(const std::vector<std::string>& passageKeys);
    // The imported highlights meeting any of the lookups, keyed by book (a row may come more than once).
    // By default one meeting() each.
    virtual std::vector<FoundRow> meetingAny(const std::vector<SpanLookup>& lookups);
    // Returns the new highlight's id.
    virtual std::string insert(const NewHighlight& highlight, const std::string& bookKey,
                               const std::string& passageKey, const std::string& dedupeKey) = 0;
    // Writes the highlight's content, comment, date and span back to the imported highlight with its id.
    virtual void update(const StoredHighlight& row, const std::string& passageKey,
                        const std::string& dedupeKey) = 0;
    // Up to `limit` highlights stored before highlights had passage keys. An imported highlight is one
    // with a bookTitle.
    virtual std::vector<StoredHighlight> unkeyed(int limit) = 0;
    virtual void setPassageKey(const std::string& id, const std::string& passageKey) = 0;
    // Counts `added` on the day and commits.
    virtual void commit(const std::string& day, int added) = 0;
};

// The import over the store's rows; its transaction ends with the rows.
std::unique_ptr<ImportSession> importSession(std::unique_ptr<ImportRows> rows, DailyAllowance allowance,
                                             UtcMillis receivedAt);

// "Title — Author", "Title", or nothing for a book without a title.
std::optional<std::string> importedSource(const std::string& title, const std::optional<std::string>& author);

} // namespace lumiquill::server
