#pragma once
// Random identifiers for stored records.

#include <string>
#include <string_view>

namespace lumiquill::server {

// A random (version 4) UUID in its lower-case text form, e.g. "3f2b9c1e-8d4a-4c6b-9e2f-1a2b3c4d5e6f".
// Throws std::runtime_error when the system's random source fails.
std::string newUuidV4();
// Whether the text could be one of our ids (lower-case hex digits and hyphens, at most 64 bytes), so text
// from a client that is not (nor bytes a database would refuse) goes no further.
bool uuidLike(std::string_view text);

} // namespace lumiquill::server
