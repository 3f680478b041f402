#pragma once
// Unguessable identifiers and one-time codes from libsodium's CSPRNG.

#include <string>

namespace lumiquill::server::identity {

// prefix + "_" + 32 hex digits (128 random bits), e.g. "user_3f9a...".
std::string randomId(const std::string& prefix);
// A secret of 256 random bits as hex.
std::string randomSecret();
// Six decimal digits, uniformly drawn.
std::string randomSixDigitCode();

} // namespace lumiquill::server::identity
