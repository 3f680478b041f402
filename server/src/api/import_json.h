#pragma once
// The JSON answer of an import.

#include "api/highlight_import.h"

#include <nlohmann/json.hpp>

namespace lumiquill::server {

// {"format","records","added","duplicates","notesAttached","skipped":{"bookmark","clippingLimit","empty",
// "unreadable"},"errors":[{"record","line","reason"}]}; "line" is null where the format has none.
nlohmann::ordered_json importCountsToJson(const ImportCounts& counts);

} // namespace lumiquill::server
