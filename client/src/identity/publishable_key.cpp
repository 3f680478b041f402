/*
 * Unpacks a publishable key into a base URL in stages: split on underscores, decode the third
 * part, strip the closing '$', then let QUrl judge the remaining host. Each stage that refuses the
 * key returns through fail(), which records the reason and yields nothing, so a URL comes back
 * only after all checks have passed.
 */
#include "identity/publishable_key.h"

#include <QByteArray>
#include <QStringList>

namespace identity {

namespace {

std::optional<QUrl> fail(QString* problem, const QString& why) {
    // The caller may pass null when it does not want the reason.
    if (problem)
        *problem = why;
    return std::nullopt;
}

bool isLoopback(const QString& host) {
    return host == u"127.0.0.1" || host == u"localhost" || host == u"::1";
}

// The key's third part is base64 without its '=' padding; put it back so the strict decoder accepts it.
std::optional<QByteArray> decodeUnpadded(QString encoded) {
    // Base64 text comes in groups of four: 18 characters get two '=' to make 20.
    while (encoded.size() % 4 != 0)
        encoded += u'=';
    const auto result =
        QByteArray::fromBase64Encoding(encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

} // namespace

std::optional<QUrl> frontendApiUrl(const QString& publishableKey, QString* problem) {
    const QStringList parts = publishableKey.split(u'_');
    if (parts.size() != 3 || parts[0] != u"pk" || (parts[1] != u"test" && parts[1] != u"live"))
        return fail(problem,
                    QStringLiteral("the publishable key is not of the form pk_test_... or pk_live_..."));
    const auto decoded = decodeUnpadded(parts[2]);
    if (!decoded || decoded->isEmpty())
        return fail(problem, QStringLiteral("the publishable key does not hold valid base64"));
    const QString text = QString::fromUtf8(*decoded);
    // The '$' must be the last character and the only one, and the minimum size of 2 leaves at
    // least one character for the host.
    if (!text.endsWith(u'$') || text.count(u'$') != 1 || text.size() < 2)
        return fail(problem, QStringLiteral("the publishable key does not name a host"));

    const QString host = text.chopped(1);
    QUrl url(QStringLiteral("https://") + host, QUrl::StrictMode);
    // The decoded text may carry a port but nothing else: "host/x", "user@host" or "host?q" parse
    // as valid URLs, so those parts have to be refused one by one.
    if (!url.isValid() || url.host().isEmpty() || !url.path().isEmpty() || !url.userInfo().isEmpty() ||
        url.hasQuery() || url.hasFragment())
        return fail(problem, QStringLiteral("the publishable key names an invalid host"));
    // url.host() has no port or IPv6 brackets, so "localhost:8080" and "[::1]:8080" both match;
    // comparing the raw text would miss them.
    if (isLoopback(url.host()))
        url.setScheme(QStringLiteral("http"));
    return url;
}

} // namespace identity
