#pragma once
// Highlight files in the shapes readers bring: the CSV other highlight services export and an
// e-reader's clippings file, with passages that are all different, so every record is added.

#include <cstddef>
#include <string>

namespace lumiquill::bench {

// `rows` highlights over 50 books, each passage about `passageBytes` long, with notes, tags and
// time stamps as the long CSV form has them.
std::string generatedCsv(std::size_t rows, std::size_t passageBytes = 200);

// `records` clippings over 50 books: mostly highlights, a note after every tenth and a bookmark
// after every twenty-fifth, CRLF line ends and byte-order marks as e-readers write them.
std::string generatedClippings(std::size_t records);

} // namespace lumiquill::bench
