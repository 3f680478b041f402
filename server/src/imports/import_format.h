#pragma once
// The file formats an import reads, recognised by name or from the file's first bytes.

#include "imports/import_record.h"

#include <optional>
#include <string>
#include <string_view>

namespace lumiquill::server {

enum class ImportFormat { Kindle, KoreaderJson, Csv };

// "kindle", "koreader-json", "csv"
const char* formatName(ImportFormat format);
std::optional<ImportFormat> formatNamed(std::string_view name);
// nullopt when the bytes look like none of them.
std::optional<ImportFormat> recognisedFormat(std::string_view bytes);

// Hands over each record of the file in the format; times without a zone are read in the IANA zone
// `zone`. Throws UnreadableFile when the file as a whole cannot be read.
void readRecords(ImportFormat format, std::string_view bytes, const std::string& zone,
                 const RecordSink& each);

} // namespace lumiquill::server
