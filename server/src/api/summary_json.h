#pragma once
// The JSON form of a summary, as the desktop client reads it.

#include "store/records.h"

#include <nlohmann/json.hpp>

namespace lumiquill::server {

// {"id","summarizationType","summarizationCategories","summaryTitle","summaryText","startDate","endDate",
//  "highlights":[{"id","content"}],"processed","userId","source"}
nlohmann::ordered_json summaryToJson(const StoredSummary& summary);

} // namespace lumiquill::server
