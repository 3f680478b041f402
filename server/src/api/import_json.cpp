/*
 * Writes the outcome of an import as JSON: the errors and the preview are built as arrays first,
 * then moved into one object beside the counts.
 */
#include "api/import_json.h"

#include "util/date_time.h"

namespace lumiquill::server {

nlohmann::ordered_json importCountsToJson(const ImportCounts& counts) {
    nlohmann::ordered_json errors = nlohmann::ordered_json::array();
    for (const ImportProblem& problem : counts.errors) {
        errors.push_back({{"record", problem.record},
                          {"line", problem.line == 0 ? nlohmann::ordered_json(nullptr)
                                                     : nlohmann::ordered_json(problem.line)},
                          {"reason", problem.reason}});
    }
    nlohmann::ordered_json preview = nlohmann::ordered_json::array();
    for (const PreviewPassage& passage : counts.preview) {
        // A passage without a source still gets the key, with null as its value.
        preview.push_back({{"content", passage.content},
                           {"source", passage.source ? nlohmann::ordered_json(*passage.source)
                                                     : nlohmann::ordered_json(nullptr)},
                           {"createdDate", formatInstant(passage.createdAt)}});
    }
    // Braces holding only pairs that start with a string become a JSON object, and ordered_json
    // keeps the keys in the order written here.
    return {
        {"format", formatName(counts.format)},
        {"records", counts.records},
        {"added", counts.added},
        {"duplicates", counts.duplicates},
        {"notesAttached", counts.notesAttached},
        {"skipped",
         {{"bookmark", counts.skipped.bookmark},
          {"clippingLimit", counts.skipped.clippingLimit},
          {"empty", counts.skipped.empty},
          {"unreadable", counts.skipped.unreadable}}},
        {"errors", std::move(errors)},
        {"preview", std::move(preview)},
    };
}

} // namespace lumiquill::server
