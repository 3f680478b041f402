/*
 * Reads the expiry out of a JWT's payload and turns it into a waiting time for the refresh timer.
 * Anything unreadable along the way becomes an empty optional, which refreshDelayMs answers with a
 * delay of 0.
 */
#include "identity/session_token.h"

#include <QByteArray>
#include <QList>
#include <algorithm>
#include <nlohmann/json.hpp>

namespace identity {

std::optional<qint64> jwtExpiry(const QString& jwt) {
    const QList<QByteArray> parts = jwt.toLatin1().split('.');
    if (parts.size() != 3)
        return std::nullopt;
    // The payload is the middle part, in the URL-safe base64 alphabet.
    const auto payload = QByteArray::fromBase64Encoding(
        parts[1], QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!payload)
        return std::nullopt;
    const auto claims = nlohmann::json::parse(payload.decoded.begin(), payload.decoded.end(), nullptr, false);
    if (!claims.is_object())
        return std::nullopt;
    const auto exp = claims.find("exp");
    if (exp == claims.end() || !exp->is_number())
        return std::nullopt;
    return exp->get<qint64>();
}

qint64 refreshDelayMs(const std::optional<QString>& jwt, qint64 nowMs, const RefreshTiming& timing) {
    const std::optional<qint64> exp = jwt ? jwtExpiry(*jwt) : std::nullopt;
    if (!exp)
        return 0;
    // exp is in seconds, the rest in milliseconds. With the defaults, a token expiring in 30 s
    // gives 30000 - 10000 = 20000; one expiring in 5 s gives -5000, which the clamp raises to 0.
    const qint64 untilMargin = *exp * 1000 - timing.marginMs - nowMs;
    return std::clamp<qint64>(untilMargin, 0, timing.periodMs);
}

} // namespace identity
