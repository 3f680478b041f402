#pragma once
// RSA keys for RS256: generation, PEM files, JWK (n, e) form, signing and verification with
// OpenSSL 3 EVP. A key object is immutable and safe to share between threads.

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

struct evp_pkey_st;

namespace lumiquill::server::auth {

class RsaKey {
public:
    static RsaKey generate(int bits = 2048);
    // PEM text of a private key ("BEGIN PRIVATE KEY" or "BEGIN RSA PRIVATE KEY"); nullopt when unusable.
    static std::optional<RsaKey> fromPrivatePem(std::string_view pem);
    // A PKCS#8 PEM encrypted with a passphrase (AES-256, PBKDF2), as encryptedPrivatePem() writes it;
    // nullopt for a wrong passphrase or another kind of key.
    static std::optional<RsaKey> fromEncryptedPrivatePem(std::string_view pem, const std::string& passphrase);
    // PEM text of a public key ("BEGIN PUBLIC KEY"); a private key PEM is accepted too.
    static std::optional<RsaKey> fromPublicPem(std::string_view pem);
    // A JWK object with kty "RSA" and base64url "n", "e"; nullopt otherwise.
    static std::optional<RsaKey> fromJwk(const nlohmann::json& jwk);

    bool hasPrivate() const { return hasPrivate_; }
    std::string privatePem() const; // PKCS#8; empty for a public-only key
    std::string encryptedPrivatePem(const std::string& passphrase) const;
    std::string publicPem() const;
    // {"use":"sig","kty":"RSA","kid":kid,"alg":"RS256","n","e"}
    nlohmann::json toJwk(const std::string& kid) const;
    // A stable id derived from the public key: "ins_" + 32 hex digits.
    std::string fingerprintKid() const;

    // RSASSA-PKCS1-v1_5 with SHA-256. sign() throws std::runtime_error without a private key.
    std::string signSha256(std::string_view data) const;
    bool verifySha256(std::string_view data, std::string_view signature) const;

private:
    RsaKey(std::shared_ptr<evp_pkey_st> key, bool hasPrivate)
        : key_(std::move(key))
        , hasPrivate_(hasPrivate) {}
    std::shared_ptr<evp_pkey_st> key_;
    bool hasPrivate_ = false;
};

} // namespace lumiquill::server::auth
