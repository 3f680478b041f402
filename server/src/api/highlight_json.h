#pragma once
// The JSON forms of highlights and their totals, as the desktop client reads them.

#include "store/records.h"

#include <nlohmann/json.hpp>

namespace lumiquill::server {

// {"id","content","createdDate","source","comment","categories","processed","tags","favourite"}
nlohmann::ordered_json highlightToJson(const StoredHighlight& highlight);

// A JSON array of highlightToJson forms, written straight into text: the same bytes as building the
// tree and dumping it, without the tree's many small allocations, which dominated reading a day.
std::string highlightsJsonText(const std::vector<StoredHighlight>& highlights);

// {"productivity","technology","learning","business","total"}
nlohmann::ordered_json totalsToJson(const FamilyTotals& totals);

} // namespace lumiquill::server
