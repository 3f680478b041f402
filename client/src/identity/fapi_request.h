#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QPair>
#include <QString>
#include <QUrl>
#include <optional>

namespace identity {

inline constexpr auto kApiVersion = "2026-05-12";
// How long a request may go without any bytes moving before it fails as a network error: a host that
// drops packets must not keep the program waiting for minutes.
inline constexpr int kRequestTimeoutMs = 15000;

using FormFields = QList<QPair<QString, QString>>;

// A request to the Frontend API at `path` (e.g. "/v1/client"): native mode in the query, the API version
// as a header only (the service rejects it given twice), JSON answers, and the client token once known.
QNetworkRequest buildFapiRequest(const QUrl& baseUrl, const QString& path, const FormFields& query,
                                 const std::optional<QString>& clientToken);

// application/x-www-form-urlencoded body. Every byte outside the unreserved set is percent-encoded;
// in particular '+' becomes %2B, since a form decoder reads a bare '+' as a space.
QByteArray encodeForm(const FormFields& fields);

// The client token after a response: an Authorization header replaces it (without a "Bearer " prefix),
// an empty or bare "Bearer" header clears it, and no header leaves it as it was.
std::optional<QString> nextClientToken(const std::optional<QString>& current,
                                       const std::optional<QByteArray>& authorizationHeader);

} // namespace identity
