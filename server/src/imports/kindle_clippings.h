#pragma once
// The clippings file e-readers keep ("My Clippings.txt"): records of a title line, a metadata line, a
// blank line and the text, each ended by a line of ten "=". Lines end in CRLF or LF, mixed within one
// file; byte-order marks come at the start of the file and of many records. One reader also writes it
// with the kind in lower case and no location.

#include "imports/import_record.h"

#include <string>
#include <string_view>

namespace lumiquill::server {

// Hands over each record of the file; local times are read in the IANA zone `zone`.
void readKindleClippings(std::string_view bytes, const std::string& zone, const RecordSink& each);

struct BookLine {
    std::string title;
    std::optional<std::string> author;
};

// "Title (Author)": the last parenthesised group ends the line and is the author; titles have
// parentheses of their own, and a file name has no author.
BookLine readBookLine(std::string_view line);

} // namespace lumiquill::server
