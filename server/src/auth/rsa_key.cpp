/*
 * Wraps an OpenSSL EVP_PKEY as an RSA key that can be generated, read from PEM or JWK, written out
 * again and used to sign and verify with SHA-256. The factories obtain a raw key and pass it to
 * own, after which copies of an RsaKey share it by reference count. They also set hasPrivate_,
 * which decides whether signing and private export are possible. Unusable key text gives nullopt,
 * failed generation, encoding or signing throws, and a failed verification is simply false.
 */
#include "auth/rsa_key.h"

#include "auth/base64url.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <stdexcept>

namespace lumiquill::server::auth {

namespace {

// This deleter and those below let unique_ptr release the OpenSSL objects on early returns and
// exceptions alike.
struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct BnFree {
    void operator()(BIGNUM* b) const { BN_free(b); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct ParamBldFree {
    void operator()(OSSL_PARAM_BLD* b) const { OSSL_PARAM_BLD_free(b); }
};
struct ParamFree {
    void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;
using BnPtr = std::unique_ptr<BIGNUM, BnFree>;

// Takes over the caller's reference; the raw pointer must not be freed separately afterwards.
std::shared_ptr<EVP_PKEY> own(EVP_PKEY* key) {
    return std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free);
}

// Accepts null, so a failed PEM read can be tested directly. The callers then pass that null to
// EVP_PKEY_free, which ignores it.
bool isRsa(const EVP_PKEY* key) {
    return key && EVP_PKEY_is_a(key, "RSA");
}

// The BIO reads the caller's buffer without copying it, so text has to outlive the BIO. The length
// is passed because a string_view need not end in a null character.
BioPtr memoryBio(std::string_view text) {
    return BioPtr(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

// The data pointer belongs to the BIO, so the text is copied out before the caller frees it.
std::string bioText(BIO* bio) {
    char* data = nullptr;
    long length = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<size_t>(length));
}

std::string bignumBytes(const EVP_PKEY* key, const char* name) {
    BIGNUM* raw = nullptr;
    // A null raw makes OpenSSL allocate the number, which BnPtr then owns.
    if (EVP_PKEY_get_bn_param(key, name, &raw) != 1) {
        throw std::runtime_error("RSA key parameter missing");
    }
    BnPtr bn(raw);
    // The size is the shortest big-endian form without leading zero bytes, as a JWK requires: an
    // exponent of 65537 becomes the 3 bytes 01 00 01, "AQAB" in base64url.
    std::string bytes(static_cast<size_t>(BN_num_bytes(bn.get())), '\0');
    BN_bn2bin(bn.get(), reinterpret_cast<unsigned char*>(bytes.data()));
    return bytes;
}

BnPtr bignumFromBase64Url(const nlohmann::json& value) {
    if (!value.is_string()) {
        return nullptr;
    }
    auto bytes = base64UrlDecode(value.get<std::string>());
    // Empty bytes would otherwise be read as the number zero.
    if (!bytes || bytes->empty()) {
        return nullptr;
    }
    return BnPtr(BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes->data()),
                           static_cast<int>(bytes->size()), nullptr));
}

} // namespace

RsaKey RsaKey::generate(int bits) {
    // The size travels through a variadic argument that OpenSSL reads as size_t, so the cast must
    // stay: nothing would convert an int.
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(bits));
    if (!key) {
        throw std::runtime_error("RSA key generation failed");
    }
    return RsaKey(own(key), true);
}

std::optional<RsaKey> RsaKey::fromPrivatePem(std::string_view pem) {
    BioPtr bio = memoryBio(pem);
    EVP_PKEY* key = bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr;
    if (!isRsa(key)) {
        // A key of another type, such as an EC key, can be parsed successfully; nothing owns it
        // yet, so it is freed here.
        EVP_PKEY_free(key);
        return std::nullopt;
    }
    return RsaKey(own(key), true);
}

std::optional<RsaKey> RsaKey::fromEncryptedPrivatePem(std::string_view pem, const std::string& passphrase) {
    BioPtr bio = memoryBio(pem);
    // Without a callback, OpenSSL takes the last argument as the passphrase itself. The const_cast
    // only satisfies its void* parameter.
    EVP_PKEY* key =
        bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, const_cast<char*>(passphrase.c_str()))
            : nullptr;
    if (!isRsa(key)) {
        EVP_PKEY_free(key);
        return std::nullopt;
    }
    return RsaKey(own(key), true);
}

std::optional<RsaKey> RsaKey::fromPublicPem(std::string_view pem) {
    BioPtr bio = memoryBio(pem);
    EVP_PKEY* key = bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr;
    if (!key) {
        // Going through the public PEM strips the private half, so the result really is
        // public-only and agrees with hasPrivate_ being false. The recursion ends at the next
        // level, because publicPem writes the form read above.
        if (auto privateKey = fromPrivatePem(pem)) {
            return fromPublicPem(privateKey->publicPem());
        }
        return std::nullopt;
    }
    if (!isRsa(key)) {
        EVP_PKEY_free(key);
        return std::nullopt;
    }
    return RsaKey(own(key), false);
}

std::optional<RsaKey> RsaKey::fromJwk(const nlohmann::json& jwk) {
    if (!jwk.is_object() || jwk.value("kty", "") != "RSA" || !jwk.contains("n") || !jwk.contains("e")) {
        return std::nullopt;
    }
    BnPtr n = bignumFromBase64Url(jwk["n"]);
    BnPtr e = bignumFromBase64Url(jwk["e"]);
    if (!n || !e) {
        return std::nullopt;
    }
    std::unique_ptr<OSSL_PARAM_BLD, ParamBldFree> builder(OSSL_PARAM_BLD_new());
    // The builder refers to n and e until the parameters are built, so both must stay alive past
    // OSSL_PARAM_BLD_to_param.
    if (!builder || OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) != 1 ||
        OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) != 1) {
        return std::nullopt;
    }
    std::unique_ptr<OSSL_PARAM, ParamFree> params(OSSL_PARAM_BLD_to_param(builder.get()));
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* key = nullptr;
    // EVP_PKEY_PUBLIC_KEY selects only the public numbers, which is why the result is marked as
    // having no private key.
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
        EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) != 1) {
        return std::nullopt;
    }
    return RsaKey(own(key), false);
}

std::string RsaKey::privatePem() const {
    // A public-only key gives an empty string here, whereas encryptedPrivatePem throws for it.
    if (!hasPrivate_) {
        return {};
    }
    BioPtr bio(BIO_new(BIO_s_mem()));
    // The null cipher means the PEM is written unencrypted.
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key_.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        throw std::runtime_error("cannot encode the private key");
    }
    return bioText(bio.get());
}

std::string RsaKey::encryptedPrivatePem(const std::string& passphrase) const {
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!hasPrivate_ || !bio ||
        PEM_write_bio_PKCS8PrivateKey(bio.get(), key_.get(), EVP_aes_256_cbc(), passphrase.data(),
                                      static_cast<int>(passphrase.size()), nullptr, nullptr) != 1) {
        throw std::runtime_error("cannot encrypt the private key");
    }
    return bioText(bio.get());
}

std::string RsaKey::publicPem() const {
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PUBKEY(bio.get(), key_.get()) != 1) {
        throw std::runtime_error("cannot encode the public key");
    }
    return bioText(bio.get());
}

nlohmann::json RsaKey::toJwk(const std::string& kid) const {
    // Only the public numbers n and e are exported, even when the key also holds its private half.
    return {{"use", "sig"},
            {"kty", "RSA"},
            {"kid", kid},
            {"alg", "RS256"},
            {"n", base64UrlEncode(bignumBytes(key_.get(), OSSL_PKEY_PARAM_RSA_N))},
            {"e", base64UrlEncode(bignumBytes(key_.get(), OSSL_PKEY_PARAM_RSA_E))}};
}

std::string RsaKey::fingerprintKid() const {
    // The hash input is just the bytes of n followed by those of e, so a private key and its
    // public-only form get the same id. Changing the order or the encoding would change the ids of
    // existing keys.
    std::string der =
        bignumBytes(key_.get(), OSSL_PKEY_PARAM_RSA_N) + bignumBytes(key_.get(), OSSL_PKEY_PARAM_RSA_E);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(der.data(), der.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string kid = "ins_";
    // Takes the first 16 of the 32 digest bytes, two digits each, high half first: a byte 0xa7
    // adds "a7". With the prefix the id is 36 characters long.
    for (unsigned int i = 0; i < 16 && i < length; ++i) {
        kid += kHex[digest[i] >> 4];
        kid += kHex[digest[i] & 0x0f];
    }
    return kid;
}

std::string RsaKey::signSha256(std::string_view data) const {
    if (!hasPrivate_) {
        throw std::runtime_error("signing needs a private key");
    }
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    size_t length = 0;
    // The call with a null output only asks for the largest signature size, 256 bytes for a
    // 2048-bit key, so that the buffer can be allocated before the real signing.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key_.get()) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(data.data()),
                       data.size()) != 1) {
        throw std::runtime_error("RS256 signing failed");
    }
    std::string signature(length, '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1) {
        throw std::runtime_error("RS256 signing failed");
    }
    // The second call stores the actual length, which may be below the size asked for first.
    signature.resize(length);
    return signature;
}

// Only a result of 1 counts as valid: OpenSSL returns 0 for a mismatch and may return a negative
// value on errors, which a plain truth test would take for success. The signature comes before the
// data in the EVP call, the reverse of this method's parameters.
bool RsaKey::verifySha256(std::string_view data, std::string_view signature) const {
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    return ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key_.get()) == 1 &&
           EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            signature.size(), reinterpret_cast<const unsigned char*>(data.data()),
                            data.size()) == 1;
}

} // namespace lumiquill::server::auth
