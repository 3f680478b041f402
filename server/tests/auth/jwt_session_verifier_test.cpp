// The bearer-token verifier: every way a token can be wrong, as one table.
#include "auth/jwt_session_verifier.h"
#include "token_forge.h"

#include <functional>
#include <gtest/gtest.h>

namespace lumiquill::server::auth {
namespace {

using nlohmann::json;
using testing::hmacToken;
using testing::rsaToken;
using testing::unsignedToken;

// The moment the fixed clocks below return; token times are set relative to it, so results do not
// depend on when the tests run.
constexpr std::int64_t kNow = 1'700'000'000;
const std::string kIssuer = "http://127.0.0.1:8080";
const std::string kKid = "ins_test";

const RsaKey& serverKey() {
    // Made on the first call and kept for the whole run, since generating an RSA key is slow;
    // verifiers and tokens must share the same one.
    static const RsaKey key = RsaKey::generate(2048);
    return key;
}
// No verifier below is given this key, so a token signed with it has to fail on its signature.
const RsaKey& otherKey() {
    static const RsaKey key = RsaKey::generate(2048);
    return key;
}

json goodHeader() {
    return {{"alg", "RS256"}, {"kid", kKid}, {"typ", "JWT"}};
}
// These claims pass at kNow: the token became valid five seconds before and expires 60 seconds
// after. Rows start from them and change one thing, so that a refusal has one cause.
json goodClaims() {
    return {{"sub", "user_1"}, {"sid", "sess_1"},  {"iss", kIssuer}, {"iat", kNow},
            {"nbf", kNow - 5}, {"exp", kNow + 60}, {"v", 2}};
}
std::string bearer(const std::string& token) {
    return "Bearer " + token;
}
// Signs whatever header it is given, so a row can name RS512 or leave out alg and still get a
// token from the server's key.
std::string signedWith(json header, json claims) {
    return bearer(rsaToken(header, claims, serverKey()));
}
// Edits a fresh copy of the good claims and signs afterwards, so the signature is right and only
// the claim check can refuse the token.
std::string claimsWith(const std::function<void(json&)>& edit) {
    json claims = goodClaims();
    edit(claims);
    return signedWith(goodHeader(), claims);
}

struct Case {
    const char* name;
    // A function, so a token is built and signed when the test body asks for it and not while the
    // table is set up.
    std::function<std::string()> header;
    std::optional<TokenRejection> rejection; // nullopt: accepted
};

std::vector<Case> cases() {
    using R = TokenRejection;
    return {
        {"good", [] { return signedWith(goodHeader(), goodClaims()); }, std::nullopt},
        {"lower_case_scheme", [] { return "bearer " + rsaToken(goodHeader(), goodClaims(), serverKey()); },
         std::nullopt},
        {"no_header", [] { return std::string(); }, R::NotBearer},
        {"basic_scheme", [] { return "Basic dXNlcjpwYXNz"; }, R::NotBearer},
        {"token_without_scheme", [] { return rsaToken(goodHeader(), goodClaims(), serverKey()); },
         R::NotBearer},
        {"bearer_invalid", [] { return bearer("invalid"); }, R::Malformed},
        {"two_parts", [] { return bearer("eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiJ4In0"); }, R::Malformed},
        {"four_parts", [] { return signedWith(goodHeader(), goodClaims()) + ".AAAA"; }, R::Malformed},
        {"padded_base64", [] { return signedWith(goodHeader(), goodClaims()) + "=="; }, R::Malformed},
        {"typ_not_jwt",
         [] {
             return signedWith({{"alg", "RS256"}, {"kid", kKid}, {"typ", "at+jwt"}}, goodClaims());
         },
         R::BadHeader},
        {"typ_absent",
         [] {
             return signedWith({{"alg", "RS256"}, {"kid", kKid}}, goodClaims());
         },
         std::nullopt},
        {"alg_none",
         [] {
             return bearer(unsignedToken({{"alg", "none"}, {"kid", kKid}}, goodClaims())) + "AAAA";
         },
         R::AlgNotAllowed},
        {"alg_hs256_with_public_key",
         [] {
             // The HMAC secret is the text of the public key. A verifier that followed the
             // header's HS256 with the key it holds would find this signature correct, so the
             // token has to be refused for its alg.
             return bearer(
                 hmacToken({{"alg", "HS256"}, {"kid", kKid}}, goodClaims(), serverKey().publicPem()));
         },
         R::AlgNotAllowed},
        {"alg_rs512",
         [] {
             return signedWith({{"alg", "RS512"}, {"kid", kKid}}, goodClaims());
         },
         R::AlgNotAllowed},
        {"alg_missing",
         [] {
             return signedWith({{"kid", kKid}}, goodClaims());
         },
         R::AlgNotAllowed},
        {"unknown_kid",
         [] {
             // The signature is from the server's key, so only the lookup by kid can fail.
             return signedWith({{"alg", "RS256"}, {"kid", "ins_other"}}, goodClaims());
         },
         R::UnknownKey},
        {"signed_by_other_key", [] { return bearer(rsaToken(goodHeader(), goodClaims(), otherKey())); },
         R::BadSignature},
        {"payload_swapped_after_signing",
         [] {
             std::string good = rsaToken(goodHeader(), goodClaims(), serverKey());
             json forged = goodClaims();
             forged["sub"] = "user_admin";
             std::string forgedPayload = base64UrlEncode(forged.dump());
             // The first and last dots bound the payload: from "h.p.s" the line below keeps "h."
             // and ".s" and puts the new payload between, leaving the signature of the old one.
             size_t a = good.find('.'), b = good.rfind('.');
             return bearer(good.substr(0, a + 1) + forgedPayload + good.substr(b));
         },
         R::BadSignature},
        {"sub_missing", [] { return claimsWith([](json& c) { c.erase("sub"); }); }, R::BadClaims},
        {"sub_number", [] { return claimsWith([](json& c) { c["sub"] = 42; }); }, R::BadClaims},
        {"exp_missing", [] { return claimsWith([](json& c) { c.erase("exp"); }); }, R::BadClaims},
        {"exp_string", [] { return claimsWith([](json& c) { c["exp"] = "soon"; }); }, R::BadClaims},
        {"expired", [] { return claimsWith([](json& c) { c["exp"] = kNow - 6; }); }, R::Expired},
        {"expired_within_leeway", [] { return claimsWith([](json& c) { c["exp"] = kNow - 4; }); },
         std::nullopt},
        {"not_yet_valid", [] { return claimsWith([](json& c) { c["nbf"] = kNow + 6; }); }, R::NotYetValid},
        {"nbf_within_leeway", [] { return claimsWith([](json& c) { c["nbf"] = kNow + 4; }); }, std::nullopt},
        {"issued_in_future", [] { return claimsWith([](json& c) { c["iat"] = kNow + 6; }); }, R::NotYetValid},
        {"wrong_issuer", [] { return claimsWith([](json& c) { c["iss"] = "https://evil.example"; }); },
         R::WrongIssuer},
        {"issuer_trailing_slash", [] { return claimsWith([](json& c) { c["iss"] = kIssuer + "/"; }); },
         R::WrongIssuer},
        {"issuer_missing", [] { return claimsWith([](json& c) { c.erase("iss"); }); }, R::WrongIssuer},
        {"azp_allowed", [] { return claimsWith([](json& c) { c["azp"] = "https://app.example"; }); },
         std::nullopt},
        {"azp_not_allowed", [] { return claimsWith([](json& c) { c["azp"] = "https://evil.example"; }); },
         R::PartyNotAllowed},
        {"session_pending", [] { return claimsWith([](json& c) { c["sts"] = "pending"; }); },
         R::SessionPending},
        {"session_active", [] { return claimsWith([](json& c) { c["sts"] = "active"; }); }, std::nullopt},
    };
}

// GoogleTest finds this by argument type and prints the row's name in place of the raw bytes of
// the struct.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class VerifierTable : public ::testing::TestWithParam<Case> {};

// Holds one key under one kid. The parties are the allowed values of azp; an empty list turns that
// check off.
JwtSessionVerifier makeVerifier(std::vector<std::string> parties) {
    auto keys = std::make_shared<StaticKeyResolver>(serverKey(), kKid);
    Clock fixed = [] { return std::chrono::system_clock::time_point(std::chrono::seconds(kNow)); };
    return JwtSessionVerifier(VerifierConfig{kIssuer, std::move(parties)}, keys, fixed);
}

TEST_P(VerifierTable, AcceptsOnlyValidTokens) {
    const auto verifier = makeVerifier({"https://app.example"});
    const auto result = verifier.check(GetParam().header());
    if (!GetParam().rejection) {
        // The message is evaluated only when the assertion fails, so std::get does not throw for
        // an accepted token.
        ASSERT_TRUE(std::holds_alternative<Principal>(result))
            << static_cast<int>(std::get<TokenRejection>(result));
        EXPECT_EQ(std::get<Principal>(result).userId, "user_1");
        EXPECT_EQ(std::get<Principal>(result).sessionId, "sess_1");
        return;
    }
    ASSERT_TRUE(std::holds_alternative<TokenRejection>(result));
    EXPECT_EQ(std::get<TokenRejection>(result), *GetParam().rejection);
    // verify() has to agree with check(); the header is built a second time here.
    EXPECT_FALSE(verifier.verify(GetParam().header()).has_value());
}

// The row names become test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Tokens, VerifierTable, ::testing::ValuesIn(cases()),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(JwtSessionVerifier, AzpIsNotCheckedWithoutAllowlist) {
    const auto verifier = makeVerifier({});
    EXPECT_TRUE(verifier.verify(claimsWith([](json& c) { c["azp"] = "https://anything.example"; })));
}

TEST(JwtSessionVerifier, PemKeyWithoutKidServesAnyKid) {
    // Goes through PEM text so that the key holds the public half alone, which is enough to check
    // signatures.
    auto pemKey = RsaKey::fromPublicPem(serverKey().publicPem());
    ASSERT_TRUE(pemKey);
    Clock fixed = [] { return std::chrono::system_clock::time_point(std::chrono::seconds(kNow)); };
    JwtSessionVerifier verifier(VerifierConfig{kIssuer, {}}, std::make_shared<StaticKeyResolver>(*pemKey),
                                fixed);
    EXPECT_TRUE(verifier.verify(signedWith({{"alg", "RS256"}, {"kid", "ins_whatever"}}, goodClaims())));
    EXPECT_FALSE(verifier.verify(bearer(rsaToken(goodHeader(), goodClaims(), otherKey()))));
}

} // namespace
} // namespace lumiquill::server::auth

namespace lumiquill::server::auth {
namespace {

// A verifier whose clock the test moves.
struct MovingClockVerifier {
    // The clock captures this and reads now on each call, so a test moves time by assigning to
    // now. Copying or moving the object would leave the clock pointing at the old one.
    explicit MovingClockVerifier(VerifierConfig config = VerifierConfig{kIssuer, {}})
        : verifier(std::move(config), std::make_shared<StaticKeyResolver>(serverKey(), kKid),
                   [this] { return std::chrono::system_clock::time_point(std::chrono::seconds(now)); }) {}
    // Declared before verifier so that it is set by the time the verifier is built.
    std::int64_t now = kNow;
    JwtSessionVerifier verifier;
};

TEST(RememberedTokens, OnlyAcceptedTokensAreKnownAndOnlyUntilTheyExpire) {
    VerifierConfig config{kIssuer, {}};
    config.rememberFor = std::chrono::seconds(600); // the token's expiry decides here
    MovingClockVerifier v(config);
    const std::string good = signedWith(goodHeader(), goodClaims()); // exp kNow + 60, leeway 5
    const std::string forged = bearer(rsaToken(goodHeader(), goodClaims(), otherKey()));
    // verifyKnown() answers only for tokens that verify() accepted earlier, so the order of these
    // calls matters.
    EXPECT_FALSE(v.verifier.verifyKnown(good)) << "never checked yet";
    ASSERT_TRUE(v.verifier.verify(good));
    EXPECT_FALSE(v.verifier.verify(forged));
    EXPECT_FALSE(v.verifier.verifyKnown(forged)) << "a refused token is never remembered";

    const auto known = v.verifier.verifyKnown(good);
    ASSERT_TRUE(known);
    EXPECT_EQ(known->userId, "user_1");
    EXPECT_EQ(known->sessionId, "sess_1");

    v.now = kNow + 64; // within the leeway after exp
    EXPECT_TRUE(v.verifier.verifyKnown(good));
    // The token is good while now is below exp plus leeway: 60 + 5 = 65, so 64 passes and 65 does
    // not. The 600 seconds play no part, as the earlier limit wins.
    v.now = kNow + 65;
    EXPECT_FALSE(v.verifier.verifyKnown(good));
    const auto result = v.verifier.check(good);
    ASSERT_TRUE(std::holds_alternative<TokenRejection>(result));
    EXPECT_EQ(std::get<TokenRejection>(result), TokenRejection::Expired);
}

TEST(RememberedTokens, ALongLivedTokenIsCheckedInFullAgainAfterTheRememberTime) {
    VerifierConfig config{kIssuer, {}};
    config.rememberFor = std::chrono::seconds(30);
    MovingClockVerifier v(config);
    // 1e300 is far beyond a 64-bit integer, whose limit is about 9.2e18. rememberFor is then the
    // earlier limit, so the token is known at 29 seconds and no longer at 30.
    const std::string longLived = claimsWith([](json& c) { c["exp"] = 1e300; }); // no overflow either
    ASSERT_TRUE(v.verifier.verify(longLived));
    v.now = kNow + 29;
    EXPECT_TRUE(v.verifier.verifyKnown(longLived));
    v.now = kNow + 30;
    EXPECT_FALSE(v.verifier.verifyKnown(longLived));
    EXPECT_TRUE(v.verifier.verify(longLived)) << "the full check still accepts it, and remembers it again";
    EXPECT_TRUE(v.verifier.verifyKnown(longLived));
}

TEST(RememberedTokens, AFullCacheMakesRoomAndZeroCapacityRemembersNothing) {
    VerifierConfig small{kIssuer, {}};
    // Room for two, with five tokens going in. Each must be known right after its own check; which
    // older one makes way is left open.
    small.rememberedTokens = 2;
    MovingClockVerifier v(small);
    std::vector<std::string> tokens;
    for (int i = 0; i < 5; ++i) {
        tokens.push_back(claimsWith([i](json& c) { c["sub"] = "user_" + std::to_string(i); }));
        ASSERT_TRUE(v.verifier.verify(tokens.back()));
        const auto known = v.verifier.verifyKnown(tokens.back());
        ASSERT_TRUE(known) << "the newest is always kept";
        EXPECT_EQ(known->userId, "user_" + std::to_string(i));
    }

    VerifierConfig none{kIssuer, {}};
    none.rememberedTokens = 0;
    MovingClockVerifier off(none);
    // The full check works without any memory; only the quick path has nothing to find.
    ASSERT_TRUE(off.verifier.verify(tokens.front()));
    EXPECT_FALSE(off.verifier.verifyKnown(tokens.front()));
}

} // namespace
} // namespace lumiquill::server::auth
