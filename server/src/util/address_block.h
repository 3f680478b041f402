#pragma once

#include <string>
#include <string_view>

namespace lumiquill::server {

// What a client address is counted under by the limits per client: an IPv4 address as it is (also when
// mapped into IPv6), an IPv6 address as its /64 (one subscriber usually holds a whole /64); anything
// else as it is.
std::string addressBlock(std::string_view remoteAddress);

} // namespace lumiquill::server
