/*
 * Draws random bytes from libsodium and turns them into hex identifiers and secrets, or a uniform
 * number into a decimal code.
 */
#include "identity/random_ids.h"

#include <cstdio>
#include <sodium.h>

namespace lumiquill::server::identity {

namespace {

std::string randomHex(size_t bytes) {
    std::string raw(bytes, '\0');
    randombytes_buf(raw.data(), raw.size());
    std::string hex(bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
    hex.pop_back();
    return hex;
}

} // namespace

std::string randomId(const std::string& prefix) {
    return prefix + "_" + randomHex(16);
}

std::string randomSecret() {
    return randomHex(32);
}

std::string randomSixDigitCode() {
    char code[8];
    // Zero padding keeps six digits: 42 becomes "000042". randombytes_uniform avoids the bias of a
    // plain modulo.
    std::snprintf(code, sizeof code, "%06u", static_cast<unsigned>(randombytes_uniform(1000000)));
    return code;
}

} // namespace lumiquill::server::identity
