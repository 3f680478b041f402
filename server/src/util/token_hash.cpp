/*
 * Converts bytes to hex and back, and builds both hash functions on that: tokenHash() takes the
 * SHA-256 digest and writes it with lowerHex(), and addressHash() lowers ASCII letters first so
 * that spellings differing in case share one hash.
 */
#include "util/token_hash.h"

#include <array>
#include <charconv>
#include <openssl/sha.h>

namespace lumiquill::server {

std::string lowerHex(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        // Unsigned, since a negative char would index outside the digit table.
        const auto byte = static_cast<unsigned char>(c);
        out += kHex[byte >> 4];
        out += kHex[byte & 0x0f];
    }
    return out;
}

std::optional<std::string> bytesFromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
        // from_chars stops at the first character that is no hex digit, so "4g" ends one short and
        // is refused; empty input gives an empty string.
        if (error != std::errc() || end != hex.data() + i + 2) {
            return std::nullopt;
        }
        out += static_cast<char>(value);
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
