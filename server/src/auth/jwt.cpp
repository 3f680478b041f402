/*
 * Splits compact tokens, decodes their JSON parts and builds signed ones. splitCompactJws decodes
 * the header and signature but only checks that the payload is valid base64url, leaving it encoded
 * until the caller asks decodePayload for it. signRs256 goes the other way and signs the same
 * header.payload text that splitCompactJws keeps as signingInput.
 */
#include "auth/jwt.h"

#include "auth/base64url.h"

namespace lumiquill::server::auth {

namespace {

std::optional<nlohmann::json> decodeJsonObject(std::string_view part) {
    auto text = base64UrlDecode(part);
    if (!text) {
        return std::nullopt;
    }
    // With exceptions turned off, bad JSON comes back as a discarded value instead of throwing.
    auto json = nlohmann::json::parse(*text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        return std::nullopt;
    }
    return json;
}

} // namespace

std::optional<CompactJws> splitCompactJws(std::string_view token) {
    const size_t first = token.find('.');
    // For "a.b.c" first is 1 and second is 3. Without any dot, npos is carried over, because npos
    // + 1 would wrap to 0 and search from the start again.
    const size_t second = first == std::string_view::npos ? first : token.find('.', first + 1);
    if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view headerPart = token.substr(0, first);
    std::string_view payloadPart = token.substr(first + 1, second - first - 1);
    std::string_view signaturePart = token.substr(second + 1);
    if (headerPart.empty() || payloadPart.empty() || signaturePart.empty()) {
        return std::nullopt;
    }
    auto header = decodeJsonObject(headerPart);
    auto signature = base64UrlDecode(signaturePart);
    if (!header || !signature || !base64UrlDecode(payloadPart)) {
        return std::nullopt;
    }
    // The signing input is copied from the token as received: dumping the parsed header again
    // could reorder or respace it, and the signature would no longer match.
    return CompactJws{std::move(*header), std::string(token.substr(0, second)), std::string(payloadPart),
                      std::move(*signature)};
}

std::optional<nlohmann::json> decodePayload(const CompactJws& jws) {
    return decodeJsonObject(jws.payloadPart);
}

std::string signRs256(const nlohmann::json& claims, const RsaKey& key, const std::string& kid) {
    const nlohmann::json header = {{"alg", "RS256"}, {"kid", kid}, {"typ", "JWT"}};
    std::string input = base64UrlEncode(header.dump()) + "." + base64UrlEncode(claims.dump());
    return input + "." + base64UrlEncode(key.signSha256(input));
}

} // namespace lumiquill::server::auth
