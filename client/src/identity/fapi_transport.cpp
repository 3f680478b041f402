/*
 * Sends requests to the identity service and turns each answer into one FapiReply for the caller's
 * handler. The four sending methods build their request with the current client token and pass the
 * reply to track, which numbers it and waits for it to finish. finish then updates the shared
 * token, sorts the outcome into a body or an error, and calls the handler last.
 */
#include "identity/fapi_transport.h"

#include <QHttpMultiPart>
#include <QNetworkReply>

namespace identity {

FapiTransport::FapiTransport(QUrl baseUrl, std::optional<QString> clientToken, QObject* parent)
    : QObject(parent)
    , m_baseUrl(std::move(baseUrl))
    , m_clientToken(std::move(clientToken)) {}

void FapiTransport::setClientToken(std::optional<QString> token) {
    m_clientToken = std::move(token);
}

QNetworkRequest FapiTransport::request(const QString& path, const FormFields& query) const {
    return buildFapiRequest(m_baseUrl, path, query, m_clientToken);
}

void FapiTransport::get(const QString& path, Handler handler) {
    track(m_network.get(request(path)), std::move(handler));
}

void FapiTransport::post(const QString& path, const FormFields& form, Handler handler) {
    QNetworkRequest req = request(path);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    track(m_network.post(req, encodeForm(form)), std::move(handler));
}

void FapiTransport::deleteResource(const QString& path, Handler handler) {
    track(m_network.deleteResource(request(path)), std::move(handler));
}

void FapiTransport::postMultipart(const QString& path, const FormFields& query, QHttpMultiPart* multipart,
                                  Handler handler) {
    QNetworkReply* reply = m_network.post(request(path, query), multipart);
    // The upload reads from the multipart while it is being sent, so it must live as long as the
    // reply; as its child it is deleted with it.
    multipart->setParent(reply);
    track(reply, std::move(handler));
}

void FapiTransport::track(QNetworkReply* reply, Handler handler) {
    // Numbered when sent, not when answered, so handlers can recognise answers that arrive out of
    // order.
    const quint64 sequence = m_nextSequence++;
    // With this object as context, the connection ends when the transport is destroyed, and
    // handlers still waiting are then not called.
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, sequence, handler = std::move(handler)] { finish(reply, sequence, handler); });
}

void FapiTransport::finish(QNetworkReply* reply, quint64 sequence, const Handler& handler) {
    // Deletion waits for the event loop, so the reply can still be read below.
    reply->deleteLater();

    const std::optional<QByteArray> authorization = reply->hasRawHeader("Authorization")
                                                        ? std::optional(reply->rawHeader("Authorization"))
                                                        : std::nullopt;
    // Runs before the status is looked at, so an error answer can change the token too. It also
    // comes before the handler, so a request started there already carries the new token.
    auto rotated = nextClientToken(m_clientToken, authorization);
    if (rotated != m_clientToken) {
        m_clientToken = std::move(rotated);
        emit clientTokenChanged();
    }

    FapiReply result;
    result.sequence = sequence;
    result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray(); // closed when aborted
    // Without an HTTP answer the status attribute is missing and reads as 0, as when the host
    // cannot be reached.
    if (result.httpStatus == 0) {
        result.error = clientError(kNetworkError, reply->errorString());
    } else if (result.httpStatus < 200 || result.httpStatus >= 300) {
        result.error = errorFromResponse(result.httpStatus, body);
    } else {
        // Parsing does not throw here: unreadable text gives a discarded value. Valid JSON that is
        // not an object, such as "[]", is refused as well.
        result.body = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
        if (result.body.is_discarded() || !result.body.is_object())
            result.error =
                clientError(kInvalidResponse, tr("The identity service sent an unreadable answer."));
    }
    handler(result);
}

} // namespace identity
