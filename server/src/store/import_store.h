#pragma once
// Imports of highlights read from other programs' files: one import is one transaction, so it is
// stored whole or not at all, and records go in as they are read, so an import of any size holds a
// few hundred records at a time. The same passage of the same book is stored once however often and
// through whichever format it arrives, and a passage highlighted again a little longer or shorter at
// the same place is one highlight. Imports never change a capture.

#include "store/records.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumiquill::server {

struct ImportedHighlight {
    std::string content;
    std::string title;                 // of the book; may be empty
    std::optional<std::string> author; // of the book
    std::optional<std::string> comment;
    std::vector<std::string> tags;
    std::vector<Category> categories;
    UtcMillis createdAt = 0;
    std::optional<TextSpan> span;
};

// What a coming record will look up: the passage of `content` in the book, and the highlights of the
// book that meet `span`.
struct ExpectedRecord {
    std::string title;
    std::string content;
    std::optional<TextSpan> span;
};

enum class ImportOutcome {
    Added,
    Duplicate, // stored before: the same passage, or one it extends or shortens (then kept the longer)
    OverLimit, // the day's import allowance is used up
};

enum class NoteOutcome {
    Attached,
    AlreadyAttached, // that highlight carries this note already
    NoHighlight,     // no imported highlight of the book holds the note's place
};

// One import in progress. Dropping it without commit() stores none of it.
class ImportSession {
public:
    virtual ~ImportSession() = default;
    // Names the records add() and attachNote() will be given next, so the store can look them up
    // together instead of one at a time; holds them until the next call. Optional: a record not named
    // is looked up on its own.
    virtual void expect(const std::vector<ExpectedRecord>& records) = 0;
    virtual ImportOutcome add(const ImportedHighlight& highlight) = 0;
    // Makes `note` the comment of the book's imported highlight whose span holds `at`.
    virtual NoteOutcome attachNote(const std::string& title, std::int64_t at, const std::string& note) = 0;
    // Counts what was added in the day's import allowance and commits. Throws StoreError.
    virtual void commit() = 0;
};

class ImportStore {
public:
    virtual ~ImportStore() = default;
    // Starts an import for the user; `allowance` bounds the highlights imports add on its day.
    // Imports of one user take turns. Throws StoreError.
    virtual std::unique_ptr<ImportSession>
    beginImport(const std::string& userId, const DailyAllowance& allowance, UtcMillis receivedAt) = 0;
};

} // namespace lumiquill::server
