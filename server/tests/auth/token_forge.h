/*
 * Joins the base64url forms of a header and a claims object with a dot and appends a third part
 * that depends on the function called. The joined text is built once per token, and the same
 * string is signed and sent, so the signature covers exactly the bytes in front of it. The header
 * is not compared with the signature made, so it may name another algorithm.
 */
#pragma once
// Builds session tokens for tests, including broken ones: any header, any claims, signed with any
// RSA key, with an HMAC secret, or not at all.

#include "auth/base64url.h"
#include "auth/rsa_key.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <string>

namespace lumiquill::server::testing {

inline std::string signingInput(const nlohmann::json& header, const nlohmann::json& claims) {
    return auth::base64UrlEncode(header.dump()) + "." + auth::base64UrlEncode(claims.dump());
}

inline std::string rsaToken(const nlohmann::json& header, const nlohmann::json& claims,
                            const auth::RsaKey& key) {
    const std::string input = signingInput(header, claims);
    return input + "." + auth::base64UrlEncode(key.signSha256(input));
}

inline std::string hmacToken(const nlohmann::json& header, const nlohmann::json& claims,
                             const std::string& secret) {
    const std::string input = signingInput(header, claims);
    // Room for the longest digest; SHA-256 sets length to 32, and just those bytes are encoded.
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char*>(input.data()), input.size(), mac, &length);
    return input + "." + auth::base64UrlEncode(std::string(reinterpret_cast<char*>(mac), length));
}

inline std::string unsignedToken(const nlohmann::json& header, const nlohmann::json& claims) {
    // The closing dot leaves an empty third part, as in "h.c.".
    return signingInput(header, claims) + ".";
}

} // namespace lumiquill::server::testing
