/*
 * Passwords go through libsodium's deliberately slow Argon2id, whose output carries its own salt
 * and cost, so verify needs nothing but that string. One-time codes take a fast keyed digest
 * instead: hashCode draws a fresh key and stores key and digest together as hex, and codeMatches
 * splits that string and recomputes the digest.
 */
#include "identity/password_hasher.h"

#include <sodium.h>
#include <stdexcept>

namespace lumiquill::server::identity {

std::string PasswordHasher::hash(std::string_view password) const {
    const bool minimum = cost_ == PasswordHashCost::Minimum;
    // verify reads the cost from the encoded hash, so hashes made under either setting stay valid
    // when cost_ changes.
    const unsigned long long ops = minimum ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const size_t mem = minimum ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), ops, mem,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw std::runtime_error("password hashing ran out of memory");
    }
    return out;
}

bool PasswordHasher::verify(const std::string& encodedHash, std::string_view password) const {
    // crypto_pwhash_STRBYTES includes the terminating zero, so a string of that length or longer
    // cannot be one of these hashes.
    if (encodedHash.empty() || encodedHash.size() >= crypto_pwhash_STRBYTES) {
        return false;
    }
    return crypto_pwhash_str_verify(encodedHash.c_str(), password.data(), password.size()) == 0;
}

namespace {

constexpr size_t kKeyBytes = crypto_generichash_KEYBYTES;
constexpr size_t kDigestBytes = crypto_generichash_BYTES;

std::string digest(std::string_view key, std::string_view code) {
    std::string out(kDigestBytes, '\0');
    crypto_generichash(reinterpret_cast<unsigned char*>(out.data()), out.size(),
                       reinterpret_cast<const unsigned char*>(code.data()), code.size(),
                       reinterpret_cast<const unsigned char*>(key.data()), key.size());
    return out;
}

std::string toHex(std::string_view bytes) {
    // sodium_bin2hex also writes a terminating zero; the extra byte makes room for it and is
    // popped afterwards.
    std::string hex(bytes.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                   bytes.size());
    hex.pop_back();
    return hex;
}

} // namespace

std::string hashCode(std::string_view code) {
    std::string key(kKeyBytes, '\0');
    randombytes_buf(key.data(), key.size());
    // Key and digest take 32 bytes each, so the result has 64 + 64 = 128 hex digits.
    return toHex(key) + toHex(digest(key, code));
}

bool codeMatches(const std::string& storedHash, std::string_view code) {
    std::string raw(kKeyBytes + kDigestBytes, '\0');
    size_t length = 0;
    // With no end pointer given, sodium_hex2bin fails on the first character that is not a hex
    // digit, so a damaged value yields false.
    if (storedHash.size() != raw.size() * 2 ||
        sodium_hex2bin(reinterpret_cast<unsigned char*>(raw.data()), raw.size(), storedHash.data(),
                       storedHash.size(), nullptr, &length, nullptr) != 0 ||
        length != raw.size()) {
        return false;
    }
    const std::string expected = digest(std::string_view(raw).substr(0, kKeyBytes), code);
    // sodium_memcmp takes the same time wherever the first difference lies.
    return sodium_memcmp(expected.data(), raw.data() + kKeyBytes, kDigestBytes) == 0;
}

} // namespace lumiquill::server::identity
