/*
 * Converts between raw bytes and unpadded URL-safe base64 through libsodium, with one variant for
 * both directions.
 */
#include "auth/base64url.h"

#include <sodium.h>

namespace lumiquill::server::auth {

namespace {
constexpr int kVariant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
}

std::string base64UrlEncode(std::string_view bytes) {
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), kVariant), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), kVariant);
    out.resize(out.size() - 1); // drop the terminating NUL
    return out;
}

std::optional<std::string> base64UrlDecode(std::string_view text) {
    // Room for the rounded-down size plus one: 7 characters get 6 bytes and decode to 5.
    std::string out(text.size() * 3 / 4 + 1, '\0');
    size_t length = 0;
    const char* end = nullptr;
    // Given an end pointer, libsodium stops at a foreign character yet succeeds, so the comparison
    // must refuse leftovers.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                          nullptr, &length, &end, kVariant) != 0 ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    out.resize(length);
    return out;
}

} // namespace lumiquill::server::auth
