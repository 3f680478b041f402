#pragma once
// An e-reader's JSON export of highlights: one document ({"title", "author", "entries": [{"text",
// "note", "time", "chapter", "page", ...}]}) or several ({"documents": [...]}). Entries are handed
// over as the parser meets them, so the file is never held as a tree beside its bytes.

#include "imports/import_record.h"

#include <string_view>

namespace lumiquill::server {

// Throws UnreadableFile, before handing over any record, when the text is not JSON.
void readKoreaderJson(std::string_view bytes, const RecordSink& each);

} // namespace lumiquill::server
