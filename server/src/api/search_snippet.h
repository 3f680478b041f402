#pragma once
// The part of a passage a search result shows: cut around the first match, with where the query's words
// stand in it, counted in UTF-16 code units as the desktop program counts text.

#include "store/search_query.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace lumiquill::server {

struct SearchSnippet {
    std::string text;                                       // "..." where the passage was cut
    std::vector<std::pair<std::size_t, std::size_t>> marks; // [start, length], sorted, not overlapping
};

// About this many UTF-16 code units of the passage are shown.
inline constexpr std::size_t kSnippetUnits = 200;

SearchSnippet searchSnippet(const std::string& content, const SearchQuery& query);

} // namespace lumiquill::server
