#pragma once
// Random identifiers for stored records.

#include <string>

namespace lumiquill::server {

// A random (version 4) UUID in its lower-case text form, e.g. "3f2b9c1e-8d4a-4c6b-9e2f-1a2b3c4d5e6f".
// Throws std::runtime_error when the system's random source fails.
std::string newUuidV4();

} // namespace lumiquill::server
