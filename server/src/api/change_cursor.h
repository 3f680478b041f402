#pragma once
// The cursor of the change feed: where the user's walk through it stands, opaque to the client. It holds
// the position and a mark of whose feed it walks, so a cursor read with another user is refused rather
// than walking someone else's feed (and a search's cursor is not one).

#include "store/records.h"

#include <optional>
#include <string>

namespace lumiquill::server {

std::string encodeChangeCursor(const ChangePosition& position, const std::string& userId);

// nullopt for a cursor that is malformed or was made for another user.
std::optional<ChangePosition> decodeChangeCursor(const std::string& cursor, const std::string& userId);

} // namespace lumiquill::server
