#pragma once
// The stand-in's RS256 signing key, kept as a PEM file readable by the owner only.

#include "auth/rsa_key.h"

#include <filesystem>

namespace lumiquill::server::identity {

// Loads the key at file, or generates a 2048-bit key and writes it there (mode 0600 from the moment
// the file exists). Throws std::runtime_error when the file is unreadable or not an RSA private key.
auth::RsaKey loadOrCreateSigningKey(const std::filesystem::path& file);

} // namespace lumiquill::server::identity
