#pragma once
// The form in which single-use link tokens are stored: whoever reads the database cannot use a link.

#include <string>

namespace lumiquill::server {

// SHA-256 of the token, as 64 lower-case hex digits.
std::string tokenHash(const std::string& token);

} // namespace lumiquill::server
