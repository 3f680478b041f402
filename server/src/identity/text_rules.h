#pragma once
// Input rules for e-mail addresses and passwords.

#include <cstddef>
#include <string>
#include <string_view>

namespace lumiquill::server::identity {

// The longest e-mail address there can be (RFC 5321's path less its angle brackets).
inline constexpr std::size_t kMaxEmailBytes = 254;

// Trimmed and lower-cased (ASCII), the form addresses are stored and looked up in.
std::string normalizeEmail(std::string_view email);
// One "@" with text on both sides, a dot in the domain, no spaces or control characters (so the
// address can go into a mail header as it is), at most 254 bytes.
bool isPlausibleEmail(std::string_view email);
// Well-formed UTF-8: no stray continuation bytes, overlong forms, surrogates or code points past
// U+10FFFF.
bool isValidUtf8(std::string_view text);
// Length in Unicode code points of UTF-8 text.
std::size_t codePointCount(std::string_view text);

} // namespace lumiquill::server::identity
