/*
 * Fills 16 random bytes, overwrites the six bits that mark version and variant, and writes them as
 * hex in groups of 8, 4, 4, 4 and 12 digits.
 */
#include "util/uuid.h"

#include <array>
#include <cstdio>
#include <openssl/rand.h>
#include <stdexcept>

namespace lumiquill::server {

std::string newUuidV4() {
    std::array<unsigned char, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        throw std::runtime_error("random source unavailable");
    }
    // Keeps the low four bits: 0xFF becomes 0x4F, so the third group starts with "4".
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text.push_back('-');
        }
        text.push_back(hex[bytes[i] >> 4]);
        text.push_back(hex[bytes[i] & 0x0F]);
    }
    return text;
}

// Looks at length and characters, not at the grouping; empty text passes.
bool uuidLike(std::string_view text) {
    return text.size() <= 64 && text.find_first_not_of("0123456789abcdef-") == std::string_view::npos;
}

} // namespace lumiquill::server
