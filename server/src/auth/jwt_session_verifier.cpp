/*
 * Turns an Authorization header value into a Principal or a reason for refusal. check strips the
 * scheme, limits the length and looks among the remembered tokens; only a miss goes on to
 * checkInFull, which tests header, key, signature and claims in that order and remembers a
 * success. verify drops the reason, while verifyKnown stops after the lookup and so never reaches
 * the key resolver. The remembered tokens are state shared between calls and change even though
 * the methods are const.
 */
#include "auth/jwt_session_verifier.h"

#include "auth/jwt.h"

#include <algorithm>
#include <cctype>

namespace lumiquill::server::auth {

namespace {

// Applied before the token is looked up or decoded, so an oversized header costs little work.
constexpr std::size_t kMaxTokenLength = 16 * 1024;

std::optional<std::string_view> bearerToken(std::string_view header) {
    constexpr std::string_view scheme = "bearer ";
    // The scheme counts 7 characters with its space, so a header of exactly 7 has no token and is
    // refused too.
    if (header.size() <= scheme.size()) {
        return std::nullopt;
    }
    for (size_t i = 0; i < scheme.size(); ++i) {
        // The scheme matches in any letter case. The cast is needed because tolower is undefined
        // for negative char values.
        if (std::tolower(static_cast<unsigned char>(header[i])) != scheme[i]) {
            return std::nullopt;
        }
    }
    return header.substr(scheme.size());
}

double secondsSinceEpoch(std::chrono::system_clock::time_point time) {
    return std::chrono::duration<double>(time.time_since_epoch()).count();
}

// An optional NumericDate claim: absent is fine, present must be a number.
bool readTime(const nlohmann::json& claims, const char* name, std::optional<double>& out) {
    auto it = claims.find(name);
    // Leaves out empty, which lets checkClaims tell an absent claim from a time of 0.
    if (it == claims.end()) {
        return true;
    }
    if (!it->is_number()) {
        return false;
    }
    out = it->get<double>();
    return true;
}

} // namespace

// verified_ is built from config_, not from the moved-from parameter. This relies on config_ being
// declared before verified_ in the class, since members are initialised in declaration order.
JwtSessionVerifier::JwtSessionVerifier(VerifierConfig config, std::shared_ptr<const KeyResolver> keys,
                                       Clock clock)
    : config_(std::move(config))
    , keys_(std::move(keys))
    , clock_(std::move(clock))
    , verified_(config_.rememberedTokens, config_.rememberFor) {}

std::optional<Principal> JwtSessionVerifier::verify(std::string_view authorizationHeader) const {
    auto result = check(authorizationHeader);
    if (auto* principal = std::get_if<Principal>(&result)) {
        return *principal;
    }
    return std::nullopt;
}

// A nullopt here does not mean the token is bad, only that it is not remembered at this moment;
// verify can still accept it.
std::optional<Principal> JwtSessionVerifier::verifyKnown(std::string_view authorizationHeader) const {
    const auto token = bearerToken(authorizationHeader);
    if (!token || token->size() > kMaxTokenLength) {
        return std::nullopt;
    }
    return verified_.find(*token, clock_());
}

std::variant<Principal, TokenRejection>
JwtSessionVerifier::check(std::string_view authorizationHeader) const {
    auto token = bearerToken(authorizationHeader);
    if (!token) {
        return TokenRejection::NotBearer;
    }
    if (token->size() > kMaxTokenLength) {
        return TokenRejection::Malformed;
    }
    // Read once, so the lookup and the full check judge the token by the same instant.
    const auto now = clock_();
    if (auto known = verified_.find(*token, now)) {
        return *known;
    }
    return checkInFull(*token, now);
}

std::variant<Principal, TokenRejection>
JwtSessionVerifier::checkInFull(std::string_view token, std::chrono::system_clock::time_point now) const {
    auto jws = splitCompactJws(token);
    if (!jws) {
        return TokenRejection::Malformed;
    }
    const auto& header = jws->header;
    // A typ that is not a string compares unequal and is refused as well; the comparison is
    // case-sensitive.
    if (header.contains("typ") && header["typ"] != "JWT") {
        return TokenRejection::BadHeader;
    }
    // The algorithm is pinned before a key is chosen, so the token cannot pick a weaker one such
    // as "none".
    if (!header.contains("alg") || header["alg"] != "RS256") {
        return TokenRejection::AlgNotAllowed;
    }
    // A missing kid is passed on as nullopt and left to the resolver: StaticKeyResolver still
    // gives its key, JwksKeyResolver gives none.
    std::optional<std::string> kid;
    if (header.contains("kid")) {
        if (!header["kid"].is_string()) {
            return TokenRejection::BadHeader;
        }
        kid = header["kid"].get<std::string>();
    }
    auto key = keys_->keyFor(kid);
    if (!key) {
        return TokenRejection::UnknownKey;
    }
    // Nothing in the payload is looked at before the signature holds.
    if (!key->verifySha256(jws->signingInput, jws->signature)) {
        return TokenRejection::BadSignature;
    }
    auto claims = decodePayload(*jws);
    if (!claims) {
        return TokenRejection::Malformed;
    }
    double validUntil = 0;
    auto result = checkClaims(*claims, secondsSinceEpoch(now), validUntil);
    if (const auto* principal = std::get_if<Principal>(&result)) {
        // Clamped first: an "exp" far in the future does not fit the clock's type.
        const double rememberedUntil =
            std::min(validUntil, secondsSinceEpoch(now) + static_cast<double>(config_.rememberFor.count()));
        // With now 1000, rememberFor 60 and leeway 5, an exp of 1030 gives 1035 and an exp of 5000
        // gives 1060, so a token is not remembered past its own expiry.
        const auto until = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::duration<double>(rememberedUntil)));
        // Only accepted tokens are stored; a refused one goes through the full check again next
        // time.
        verified_.remember(token, *principal, until, now);
    }
    return result;
}

// validUntil: the instant from which the token counts as expired.
std::variant<Principal, TokenRejection>
JwtSessionVerifier::checkClaims(const nlohmann::json& claims, double now, double& validUntil) const {
    auto sub = claims.find("sub");
    if (sub == claims.end() || !sub->is_string() || sub->get<std::string>().empty()) {
        return TokenRejection::BadClaims;
    }
    std::optional<double> exp, nbf, iat;
    if (!readTime(claims, "exp", exp) || !readTime(claims, "nbf", nbf) || !readTime(claims, "iat", iat) ||
        !exp) {
        return TokenRejection::BadClaims;
    }
    const double leeway = static_cast<double>(config_.leeway.count());
    // The leeway extends the life of a token: with exp 100 and leeway 5 it passes at 104 and is
    // expired at 105, the same instant validUntil reports below.
    if (!(*exp > now - leeway)) {
        return TokenRejection::Expired;
    }
    validUntil = *exp + leeway;
    // Tolerates an issuer whose clock runs ahead: at now 100 with leeway 5, an nbf or iat of 105
    // passes and 106 is refused. Both claims may be absent.
    if ((nbf && *nbf > now + leeway) || (iat && *iat > now + leeway)) {
        return TokenRejection::NotYetValid;
    }
    auto iss = claims.find("iss");
    if (iss == claims.end() || !iss->is_string() || iss->get<std::string>() != config_.issuer) {
        return TokenRejection::WrongIssuer;
    }
    // The list applies only to tokens that carry azp; one without the claim goes on to the next
    // check.
    if (auto azp = claims.find("azp"); azp != claims.end() && !config_.authorizedParties.empty()) {
        const auto& allowed = config_.authorizedParties;
        if (!azp->is_string() ||
            std::find(allowed.begin(), allowed.end(), azp->get<std::string>()) == allowed.end()) {
            return TokenRejection::PartyNotAllowed;
        }
    }
    if (auto sts = claims.find("sts"); sts != claims.end() && *sts == "pending") {
        return TokenRejection::SessionPending;
    }
    Principal principal;
    principal.userId = sub->get<std::string>();
    // 0 stands for an absent iat, and a fraction of a second is dropped.
    principal.issuedAt = iat ? static_cast<std::int64_t>(*iat) : 0;
    if (auto sid = claims.find("sid"); sid != claims.end() && sid->is_string()) {
        principal.sessionId = sid->get<std::string>();
    }
    const auto email = claims.find("email");
    const auto verified = claims.find("email_verified");
    // The address is taken over only when email_verified is the JSON value true; the string "true"
    // does not count, and the token is still accepted without an address.
    if (email != claims.end() && email->is_string() && verified != claims.end() && *verified == true) {
        principal.verifiedEmail = email->get<std::string>();
    }
    return principal;
}

} // namespace lumiquill::server::auth
