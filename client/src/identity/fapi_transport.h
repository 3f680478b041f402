#pragma once

#include "identity/fapi_request.h"
#include "identity/identity_error.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <functional>
#include <nlohmann/json.hpp>

class QHttpMultiPart;
class QNetworkReply;

namespace identity {

struct FapiReply {
    quint64 sequence = 0; // order in which the request was sent
    int httpStatus = 0;
    nlohmann::json body; // the parsed JSON answer when there is no error
    std::optional<IdentityError> error;
};

// Sends Frontend API requests and keeps the client token current: every answer that carries an
// Authorization header rotates it, and clientTokenChanged() tells the owner to persist it.
// Handlers run on the thread that owns the transport, when the answer has arrived.
class FapiTransport : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(const FapiReply&)>;

    FapiTransport(QUrl baseUrl, std::optional<QString> clientToken, QObject* parent = nullptr);

    const QUrl& baseUrl() const { return m_baseUrl; }
    const std::optional<QString>& clientToken() const { return m_clientToken; }
    void setClientToken(std::optional<QString> token);

    void get(const QString& path, Handler handler);
    void post(const QString& path, const FormFields& form, Handler handler);
    void deleteResource(const QString& path, Handler handler);
    // Takes ownership of `multipart`.
    void postMultipart(const QString& path, const FormFields& query, QHttpMultiPart* multipart,
                       Handler handler);

signals:
    void clientTokenChanged();

private:
    QNetworkRequest request(const QString& path, const FormFields& query = {}) const;
    void track(QNetworkReply* reply, Handler handler);
    void finish(QNetworkReply* reply, quint64 sequence, const Handler& handler);

    QNetworkAccessManager m_network;
    QUrl m_baseUrl;
    std::optional<QString> m_clientToken;
    quint64 m_nextSequence = 1;
};

} // namespace identity
