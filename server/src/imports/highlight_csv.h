#pragma once
// Highlights in CSV, in the columns highlight services export: "Highlight, Book Title, Book Author,
// Amazon Book ID, Note, Color, Tags, Location Type, Location, Highlighted at" (newer files add
// "Document tags"), or the short form "Highlight, Title, Author, URL, Note, Location, Date". Columns
// are found by their header, in any order; only Highlight is required.

#include "imports/import_record.h"

#include <string>
#include <string_view>

namespace lumiquill::server {

// Hands over each row after the header; times without a zone are read in the IANA zone `zone`.
// Throws UnreadableFile when the header has no Highlight column.
void readHighlightCsv(std::string_view bytes, const std::string& zone, const RecordSink& each);

// "2019-08-24 04:56:00+00:00" (with or without fractions of a second, "T" or a blank between date and
// time, any offset or "Z"), or a local "2019-08-24 04:56:00" or "2019-08-24" read in `zone`.
std::optional<UtcMillis> readCsvDate(std::string_view text, const std::string& zone);

} // namespace lumiquill::server
