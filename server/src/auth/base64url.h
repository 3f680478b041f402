#pragma once
// Unpadded base64url (RFC 4648 section 5), as JWTs and JWKs use it.

#include <optional>
#include <string>
#include <string_view>

namespace lumiquill::server::auth {

std::string base64UrlEncode(std::string_view bytes);
// nullopt on any character outside the alphabet, on padding, or on a malformed length.
std::optional<std::string> base64UrlDecode(std::string_view text);

} // namespace lumiquill::server::auth
