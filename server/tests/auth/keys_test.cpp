// base64url, RSA keys in their PEM and JWK forms, and the JWKS cache with its refetch limit.
#include "auth/base64url.h"
#include "auth/key_resolver.h"

#include <gtest/gtest.h>

namespace lumiquill::server::auth {
namespace {

TEST(Base64Url, RoundTripsAndRejectsForeignAlphabets) {
    // The length is passed because the string holds a zero byte, at which a plain C string would
    // end. The bytes fb ff 00 give the six-bit groups 62, 63, 60 and 0, so "-_8A"; 01 3f 3e give
    // 0, 19, 60 and 62, so "AT8-".
    const std::string bytes("\xfb\xff\x00\x01?>", 6);
    EXPECT_EQ(base64UrlEncode(bytes), "-_8AAT8-");
    EXPECT_EQ(base64UrlDecode("-_8AAT8-"), bytes);
    EXPECT_FALSE(base64UrlDecode("+/8AAT8+"));  // standard alphabet
    EXPECT_FALSE(base64UrlDecode("-_8AAT8-=")); // padding
    EXPECT_FALSE(base64UrlDecode("a b"));
}

const RsaKey& keyA() {
    // Generated on the first call and kept for the rest of the run, so the tests pay for it once.
    // The fingerprint and signature checks count on repeated calls giving the same key.
    static const RsaKey key = RsaKey::generate(2048);
    return key;
}
const RsaKey& keyB() {
    static const RsaKey key = RsaKey::generate(2048);
    return key;
}

TEST(RsaKey, JwkAndPemFormsVerifyWhatThePrivateKeySigned) {
    const std::string signature = keyA().signSha256("payload");
    const auto jwk = keyA().toJwk("ins_a");
    // The exponent 65537 is the bytes 01 00 01, which base64url writes as AQAB.
    EXPECT_EQ(jwk["e"], "AQAB");
    EXPECT_EQ(jwk["alg"], "RS256");
    auto fromJwk = RsaKey::fromJwk(jwk);
    auto fromPem = RsaKey::fromPublicPem(keyA().publicPem());
    auto reloaded = RsaKey::fromPrivatePem(keyA().privatePem());
    ASSERT_TRUE(fromJwk && fromPem && reloaded);
    EXPECT_TRUE(fromJwk->verifySha256("payload", signature));
    EXPECT_TRUE(fromPem->verifySha256("payload", signature));
    EXPECT_FALSE(fromJwk->verifySha256("payloaD", signature));
    EXPECT_FALSE(fromJwk->hasPrivate());
    EXPECT_THROW(fromJwk->signSha256("x"), std::runtime_error);
    EXPECT_EQ(reloaded->fingerprintKid(), keyA().fingerprintKid());
    EXPECT_NE(keyA().fingerprintKid(), keyB().fingerprintKid());
    // The modulus and exponent are the ones that loaded above, so the key type alone gets this one
    // refused.
    EXPECT_FALSE(RsaKey::fromJwk({{"kty", "EC"}, {"n", jwk["n"]}, {"e", "AQAB"}}));
    EXPECT_FALSE(RsaKey::fromPrivatePem("not a key"));
}

TEST(RsaKey, EncryptedPemOpensOnlyWithItsPassphrase) {
    const std::string pem = keyA().encryptedPrivatePem("right phrase");
    // Offset 40 lies past the BEGIN line, so the text looked for comes from the key's body and not
    // from a header.
    EXPECT_EQ(pem.find(keyA().privatePem().substr(40, 40)), std::string::npos) << "not in the clear";
    const auto reopened = RsaKey::fromEncryptedPrivatePem(pem, "right phrase");
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->fingerprintKid(), keyA().fingerprintKid());
    EXPECT_FALSE(RsaKey::fromEncryptedPrivatePem(pem, "wrong phrase"));
}

std::string jwks(std::initializer_list<nlohmann::json> keys) {
    return nlohmann::json{{"keys", keys}}.dump();
}

TEST(JwksKeyResolver, RefetchesForUnknownKidAtMostOncePerInterval) {
    auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'000'000));
    int fetches = 0;
    std::string document = jwks({keyA().toJwk("a")});
    // Both callbacks capture by reference: what the test later assigns to document and now is what
    // the resolver gets at its next fetch or look at the clock.
    JwksKeyResolver resolver(
        [&] {
            ++fetches;
            return std::optional(document);
        },
        [&] { return now; });

    EXPECT_TRUE(resolver.keyFor("a"));
    EXPECT_TRUE(resolver.keyFor("a"));
    EXPECT_EQ(fetches, 1);
    EXPECT_FALSE(resolver.keyFor("b"));
    EXPECT_FALSE(resolver.keyFor("made-up"));
    EXPECT_EQ(fetches, 1); // still within the minute of the first fetch

    document = jwks({keyA().toJwk("a"), keyB().toJwk("b")}); // the service rotated its keys
    now += std::chrono::seconds(61);
    // 61 seconds after the first fetch an unknown kid may fetch again, and this time the document
    // holds it.
    auto b = resolver.keyFor("b");
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->verifySha256("x", keyB().signSha256("x")));
    EXPECT_EQ(fetches, 2);
    EXPECT_FALSE(resolver.keyFor(std::nullopt));
}

TEST(JwksKeyResolver, FailedFetchKeepsKnownKeys) {
    auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'000'000));
    bool up = true;
    JwksKeyResolver resolver([&] { return up ? std::optional(jwks({keyA().toJwk("a")})) : std::nullopt; },
                             [&] { return now; });
    EXPECT_TRUE(resolver.keyFor("a"));
    up = false;
    now += std::chrono::seconds(120);
    // After 120 seconds a refetch is due. The nullopt it gets must not empty the cache, which the
    // lookup of "a" then checks.
    EXPECT_FALSE(resolver.keyFor("b"));
    EXPECT_TRUE(resolver.keyFor("a"));
}

TEST(ParseJwks, KeepsOnlyRsaSigningKeys) {
    auto enc = keyA().toJwk("enc");
    enc["use"] = "enc";
    auto hs = keyA().toJwk("hs");
    hs["alg"] = "HS256";
    // Four keys go in and one comes out: enc drops out by its use, hs by its alg although its
    // material is RSA, and ec by its kty.
    auto keys = parseJwks(jwks({keyA().toJwk("good"), enc, hs, {{"kid", "ec"}, {"kty", "EC"}}}));
    EXPECT_EQ(keys.size(), 1u);
    EXPECT_TRUE(keys.count("good"));
    EXPECT_TRUE(parseJwks("not json").empty());
}

} // namespace
} // namespace lumiquill::server::auth
