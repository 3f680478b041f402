#pragma once
// The form in which single-use link tokens are stored: whoever reads the database cannot use a link.

#include <optional>
#include <string>
#include <string_view>

namespace lumiquill::server {

// The bytes as lower-case hex digits, two per byte.
std::string lowerHex(std::string_view bytes);
// The bytes hex digits (in either case) spell, two per byte; nullopt for anything else.
std::optional<std::string> bytesFromHex(std::string_view hex);

// SHA-256 of the token, as 64 lower-case hex digits.
std::string tokenHash(const std::string& token);

// The form in which a mail address is counted without being kept: the SHA-256 of the address with
// ASCII letters in lower case (mail systems treat addresses so in practice), as 64 hex digits.
std::string addressHash(const std::string& address);

} // namespace lumiquill::server
