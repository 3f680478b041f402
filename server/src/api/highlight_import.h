#pragma once
// One import of a highlights file: its records read one at a time and each handed to the store's
// import as what its kind makes it (a highlight, a note for the highlight at its place, or skipped),
// with the counts of what became of them.

#include "categorizer/categorizer.h"
#include "imports/import_format.h"
#include "store/import_store.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumiquill::server {

// A record that could not be read, wholly or in part.
struct ImportProblem {
    std::size_t record = 0; // from 1, in the file's order
    std::size_t line = 0;   // where it starts; 0 where the format has no lines that matter
    std::string reason;
};

struct SkippedRecords {
    int bookmark = 0;
    int clippingLimit = 0;
    int empty = 0;
    int unreadable = 0;
};

// One of the first passages an import adds, for the preview a dry run answers with.
struct PreviewPassage {
    std::string content;
    std::optional<std::string> source;
    UtcMillis createdAt = 0;
};

struct ImportCounts {
    ImportFormat format = ImportFormat::Kindle;
    int records = 0;
    int added = 0;
    int duplicates = 0;
    int notesAttached = 0;
    SkippedRecords skipped;
    std::vector<ImportProblem> errors;   // the first kMaxReportedProblems
    std::vector<PreviewPassage> preview; // the first kPreviewPassages added
};

inline constexpr std::size_t kMaxReportedProblems = 20;
inline constexpr std::size_t kPreviewPassages = 5;

struct ImportSettings {
    ImportFormat format = ImportFormat::Kindle;
    std::string zone;     // of the file's local times
    UtcMillis now = 0;    // the date of records without a readable one
    int maxImported = -1; // the day's allowance, for the message when it runs out
};

// Reads the file into the session; the caller commits or drops it. Throws UnreadableFile, the 429 of
// a used-up allowance, and StoreError.
ImportCounts importRecords(ImportSession& session, std::string_view bytes, const ImportSettings& settings,
                           const Categorizer& categorizer);

} // namespace lumiquill::server
