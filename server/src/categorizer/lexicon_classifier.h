#pragma once
// Deterministic category classifier for highlights: a weighted keyword lexicon per category code,
// matched on stemmed words and two-word phrases. Same text, same answer, on any build.

#include "categories/category_codes.h"
#include "categories/home_groups.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lumiquill::server {

inline constexpr std::size_t kMaxCategories = 3;

// Up to kMaxCategories codes of kCategoryCodes, best first; empty when no code is confident (empty text,
// only stop words, or too few cues for its length). Accepts any bytes.
std::vector<std::string> categorize(std::string_view text);

} // namespace lumiquill::server
