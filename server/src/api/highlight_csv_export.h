#pragma once
// A user's highlights as CSV in the columns highlight services export ("Highlight, Book Title, Book
// Author, Amazon Book ID, Note, Color, Tags, Location Type, Location, Highlighted at, Document tags"),
// which an import reads back as the same passages. Written a page of rows at a time, newest first, so
// the file never sits whole in memory.

#include "store/store.h"

#include <optional>
#include <string>

namespace lumiquill::server {

class HighlightCsvExport {
public:
    static constexpr int kPageRows = 100;

    // Reads the first page at once, so a store that fails does so before the answer starts.
    HighlightCsvExport(Store& store, std::string userId);

    // The next piece of the file, nullopt after the last. Throws StoreError.
    std::optional<std::string> next();

private:
    std::string page();

    Store& store_;
    std::string userId_;
    std::optional<PageCursor> after_;
    bool done_ = false;
    std::string pending_;
};

// One CSV row of the highlight, with its line break.
std::string highlightCsvRow(const StoredHighlight& highlight);

} // namespace lumiquill::server
