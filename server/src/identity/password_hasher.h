#pragma once
// Argon2id password hashes (libsodium's crypto_pwhash_str), and hashes of short one-time codes.

#include "identity/identity_settings.h"

#include <string>
#include <string_view>

namespace lumiquill::server::identity {

class PasswordHasher {
public:
    explicit PasswordHasher(PasswordHashCost cost)
        : cost_(cost) {}
    // The encoded hash ("$argon2id$..."); throws std::runtime_error when memory runs out.
    std::string hash(std::string_view password) const;
    // Constant time in the password; false for a malformed hash.
    bool verify(const std::string& encodedHash, std::string_view password) const;

private:
    PasswordHashCost cost_;
};

// A keyed digest of a one-time code for storage; the key is per code, stored beside the digest.
std::string hashCode(std::string_view code);
bool codeMatches(const std::string& storedHash, std::string_view code);

} // namespace lumiquill::server::identity
