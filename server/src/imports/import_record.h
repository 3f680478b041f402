#pragma once
// One record of a highlights file as its reader understood it, before anything is stored. Readers
// hand records over one at a time, so a file of any size is read in the memory of one record.

#include "store/records.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumiquill::server {

enum class RecordKind {
    Highlight,
    Note,          // a note at a place in the book, to go with the highlight there
    Bookmark,      // a place without text
    ClippingLimit, // the reader's placeholder for a passage it would not export
    Unreadable,    // `problem` says why
};

struct ImportRecord {
    RecordKind kind = RecordKind::Highlight;
    std::string text;
    std::string title;
    std::optional<std::string> author;
    std::optional<std::string> note;
    std::vector<std::string> tags;
    std::optional<UtcMillis> createdAt; // nullopt: the file gives none that could be read
    std::optional<TextSpan> span;
    std::size_t line = 0; // where the record starts, from 1
    // Why part of it could not be read, though the rest is imported (e.g. a date in an unknown language).
    std::optional<std::string> problem;
};

using RecordSink = std::function<void(ImportRecord&&)>;

// Thrown when a file as a whole cannot be read (not the format it claims, broken JSON): nothing of
// it is imported.
class UnreadableFile : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace lumiquill::server
