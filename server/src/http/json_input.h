#pragma once
// Reading JSON request bodies field by field. Every failure is a 400 HttpError whose message names
// the field, so clients learn exactly what to fix.

#include "http/http_types.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace lumiquill::server {

// The body as a JSON object; 400 for malformed JSON, invalid UTF-8 or another top-level value.
nlohmann::json parseJsonObject(const std::string& body);

// A string no longer than maxBytes (UTF-8 bytes); 400 when absent, null, of another type or empty
// (unless allowEmpty), 413 when longer.
std::string requiredString(const nlohmann::json& object, const std::string& field, std::size_t maxBytes,
                           bool allowEmpty = false);
// A string or null/absent.
std::optional<std::string> optionalString(const nlohmann::json& object, const std::string& field,
                                          std::size_t maxBytes);
bool requiredBool(const nlohmann::json& object, const std::string& field);
// An array of strings, each at most maxItemBytes; absent or null reads as empty.
std::vector<std::string> stringArray(const nlohmann::json& object, const std::string& field,
                                     std::size_t maxItems, std::size_t maxItemBytes);

} // namespace lumiquill::server
