/*
 * Builds the requests and form bodies for the identity service and works out the client token to
 * keep after an answer. The token goes out in the Authorization header and may come back changed
 * in the same header.
 */
#include "identity/fapi_request.h"

#include <QUrlQuery>

namespace identity {

QNetworkRequest buildFapiRequest(const QUrl& baseUrl, const QString& path, const FormFields& query,
                                 const std::optional<QString>& clientToken) {
    QUrl url = baseUrl;
    url.setPath(path);
    QUrlQuery urlQuery;
    urlQuery.addQueryItem(QStringLiteral("_is_native"), QStringLiteral("1"));
    // Encoded beforehand because QUrlQuery leaves a plain '+' as it is; "a+b" is sent as "a%2Bb".
    for (const auto& [key, value] : query)
        urlQuery.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(key)),
                              QString::fromLatin1(QUrl::toPercentEncoding(value)));
    url.setQuery(urlQuery);

    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Clerk-API-Version", kApiVersion);
    request.setTransferTimeout(kRequestTimeoutMs);
    if (clientToken && !clientToken->isEmpty())
        request.setRawHeader("Authorization", clientToken->toUtf8());
    return request;
}

QByteArray encodeForm(const FormFields& fields) {
    QByteArray body;
    for (const auto& [key, value] : fields) {
        // Every field adds at least '=', so an empty body reliably means the first field.
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

std::optional<QString> nextClientToken(const std::optional<QString>& current,
                                       const std::optional<QByteArray>& authorizationHeader) {
    if (!authorizationHeader)
        return current;
    QByteArray value = authorizationHeader->trimmed();
    // Trimming has already removed a trailing space, so "Bearer " arrives here as "Bearer" and
    // would miss the prefix test below.
    if (value == "Bearer")
        return std::nullopt;
    if (value.startsWith("Bearer "))
        value = value.mid(7).trimmed();
    if (value.isEmpty())
        return std::nullopt;
    return QString::fromUtf8(value);
}

} // namespace identity
