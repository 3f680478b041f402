#include "util/token_hash.h"

#include <array>
#include <openssl/sha.h>

namespace lumiquill::server {

std::string lowerHex(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out += kHex[byte >> 4];
        out += kHex[byte & 0x0f];
    }
    return out;
}

std::string tokenHash(const std::string& token) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(token.data()), token.size(), digest.data());
    return lowerHex(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

std::string addressHash(const std::string& address) {
    std::string lower = address;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return tokenHash(lower);
}

} // namespace lumiquill::server
