#pragma once
// The cursor of a search page: where the next page starts, opaque to the client. It holds the position
// of the last hit and a mark of whose search it continues (the user, the query and the zone), so a
// cursor read with another user or query is refused rather than continuing someone else's walk.

#include "store/records.h"

#include <optional>
#include <string>

namespace lumiquill::server {

struct SearchScope {
    std::string userId;
    std::string query;
    std::string zone;
};

std::string encodeSearchCursor(const SearchPosition& position, const SearchScope& scope);

// nullopt for a cursor that is malformed or was made for another scope.
std::optional<SearchPosition> decodeSearchCursor(const std::string& cursor, const SearchScope& scope);

} // namespace lumiquill::server
