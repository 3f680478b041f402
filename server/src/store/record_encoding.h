#pragma once
// How records are encoded in the database columns, shared by the stores so both keep the same form.

#include "store/records.h"

#include <string>
#include <vector>

namespace lumiquill::server {

std::string toJsonArray(const std::vector<std::string>& items);
std::vector<std::string> fromJsonArray(const std::string& text);

// Identifies a capture by what the client sends for it, so a retried request finds the first one.
std::string dedupeKey(const NewHighlight& highlight);

const char* supportKindName(SupportKind kind);

} // namespace lumiquill::server
