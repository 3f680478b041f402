#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace identity {

// The Frontend API base URL encoded in a publishable key ("pk_test_" or "pk_live_" followed by the
// unpadded base64 of "<host>$"). Loopback hosts (127.0.0.1, localhost, [::1], with or without a port)
// are served over http, every other host over https. A malformed key (including the placeholder
// "invalid") gives nothing, and `problem`, when given, receives a one-line reason.
std::optional<QUrl> frontendApiUrl(const QString& publishableKey, QString* problem = nullptr);

} // namespace identity
