#pragma once
// The fixed texts of a summary: titles, the period line, category headings and source excerpts.
// Titles use only letters, digits, blanks and points, because the summary screens strip every other
// character from a title before showing it.

#include <optional>
#include <string>
#include <string_view>

namespace lumiquill::server {

// "2024-03-05" as "5 Mar 2024"; any other text is returned unchanged.
std::string readableDate(std::string_view isoDate);

// "on 5 Mar 2024" for one day, "from 1 Mar 2024 to 5 Mar 2024" for a range.
std::string periodPhrase(std::string_view startDate, std::string_view endDate);

// Title-case label of a category code: "DATA_AI" -> "Data And AI".
std::string categoryLabel(std::string_view code);

// "Technology: Data And AI" for a known code; nullopt otherwise.
std::optional<std::string> categoryHeading(std::string_view code);

// The content on one line, cut to at most `maxBytes` bytes (at a UTF-8 boundary) with "..." appended.
std::string excerpt(std::string_view content, std::size_t maxBytes);

} // namespace lumiquill::server
