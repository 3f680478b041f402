#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace identity {

// When the active session's token is refreshed. Session tokens live 60 s; the defaults refresh once
// fewer than 10 s remain, and at least every 50 s while a session is active. Tests shorten these.
struct RefreshTiming {
    qint64 periodMs = 50'000;
    qint64 marginMs = 10'000;
    qint64 retryMs = 5'000; // after a failed refresh, so an unreachable service is not polled in a loop
};

// The "exp" claim (seconds since the epoch) of a JWT, read without verifying it: the client only uses it
// to time the next refresh. Nothing when the text is not a JWT or has no numeric exp.
std::optional<qint64> jwtExpiry(const QString& jwt);

// Milliseconds until the next refresh: when `margin` before expiry is reached, but never later than
// one period; at once when there is no token or it cannot be read.
qint64 refreshDelayMs(const std::optional<QString>& jwt, qint64 nowMs, const RefreshTiming& timing);

} // namespace identity
