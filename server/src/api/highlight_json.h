#pragma once
// The JSON forms of highlights and their totals, as the desktop client reads them.

#include "store/records.h"

#include <nlohmann/json.hpp>

namespace lumiquill::server {

// {"id","content","createdDate","source","comment","categories","processed","tags"}
nlohmann::ordered_json highlightToJson(const StoredHighlight& highlight);

// {"productivity","technology","learning","business","total"}
nlohmann::ordered_json totalsToJson(const FamilyTotals& totals);

} // namespace lumiquill::server
