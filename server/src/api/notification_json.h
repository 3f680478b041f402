#pragma once
// The JSON form of a user's notification settings, as the desktop client reads them.

#include "store/records.h"

#include <nlohmann/json.hpp>

namespace lumiquill::server {

// {"email","frequency","startDate","enabled","emailConfirmed"}
nlohmann::ordered_json settingsToJson(const NotificationSettings& settings);

} // namespace lumiquill::server
