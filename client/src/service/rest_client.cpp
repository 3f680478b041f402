#include "service/rest_client.h"

#include "core/environment.h"
#include "service/failure_log.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimeZone>

namespace {

HttpResponse responseOf(QNetworkReply& reply) {
    HttpResponse response;
    response.statusCode = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    for (const auto& [name, value] : reply.rawHeaderPairs()) {
        response.headers.append({name.toLower(), value});
    }
    response.body = reply.readAll();
    return response;
}

// Stands in for a stack trace: C++ exceptions carry none, so the record names the endpoint and request.
QString traceOf(const RestEndpoint& endpoint, const HttpResponse& response) {
    return QStringLiteral("#0      %1 (status %2)").arg(endpoint.name).arg(response.statusCode);
}

nlohmann::ordered_json parsed(const HttpResponse& response) {
    // nlohmann's parser rejects ill-formed UTF-8 (overlong forms and surrogates included) whatever
    // charset the response names, which is the strict decoding the backend contract asks for.
    try {
        return nlohmann::ordered_json::parse(response.body.cbegin(), response.body.cend());
    } catch (const nlohmann::json::exception& e) {
        throw ResponseFormatError(std::string("Invalid JSON response: ") + e.what());
    }
}

} // namespace

std::optional<QString> configuredApiHost() {
    static const std::optional<QString> host = ENV.apiHost();
    return host;
}

QByteArray percentEncoded(const QString& value) {
    return QUrl::toPercentEncoding(value);
}

QNetworkAccessManager& sharedNetworkAccess() {
    static QPointer<QNetworkAccessManager> network;
    if (!network) {
        network = new QNetworkAccessManager(QCoreApplication::instance());
        network->setAutoDeleteReplies(true);
    }
    return *network;
}

RestClient::RestClient(HostSource host, QNetworkAccessManager* network)
    : m_host(std::move(host))
    , m_network(network) {}

QUrl RestClient::urlFor(const RestRequest& request) const {
    QByteArray text = m_host().value_or(QString()).toUtf8() + request.path;
    if (!request.query.isEmpty()) {
        text += '?' + request.query;
    }
    // Taken as already encoded, so that QUrl neither decodes %26 in a search term nor re-encodes it.
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

QNetworkRequest RestClient::networkRequest(const QString& token, const RestRequest& request) const {
    QNetworkRequest result(urlFor(request));
    result.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    result.setRawHeader("Content-Type",
                        request.body ? "application/json; charset=utf-8" : "application/json");
    // A redirect to another origin must not carry the bearer token there.
    result.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    // A server that accepts the connection and then says nothing must not leave a screen loading forever.
    result.setTransferTimeout(kRequestTimeoutMs);
    return result;
}

void RestClient::send(const QString& token, const RestRequest& request, Completion done,
                      Transfer transfer) const {
    QNetworkAccessManager& network = m_network ? *m_network : sharedNetworkAccess();
    QByteArray body;
    QNetworkRequest sent = networkRequest(token, request);
    if (transfer.rawBody) {
        body = *transfer.rawBody;
        sent.setRawHeader("Content-Type", "application/octet-stream");
        sent.setTransferTimeout(kUploadTimeoutMs);
    } else if (request.body) {
        body = QByteArray::fromStdString(request.body->dump(
            -1, ' ', false,
            nlohmann::ordered_json::error_handler_t::replace)); // compact; non-ASCII stays as UTF-8
    }
    QNetworkReply* reply = network.sendCustomRequest(sent, request.method, body);
    if (transfer.received) {
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, std::move(transfer.received));
    }
    if (transfer.sent) {
        QObject::connect(reply, &QNetworkReply::uploadProgress, reply, std::move(transfer.sent));
    }
    if (!network.autoDeleteReplies()) {
        QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    }
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done = std::move(done)] {
        // Qt reports 4xx and 5xx as errors too; what matters is whether a response arrived at all, and
        // whether a successful one arrived whole: a body the connection cut off is no answer (an export
        // would be saved half).
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const bool cutOff = status.isValid() && status.toInt() / 100 == 2 &&
                            reply->error() >= QNetworkReply::ConnectionRefusedError &&
                            reply->error() <= QNetworkReply::UnknownNetworkError;
        if (!status.isValid() || cutOff) {
            const RestError failure = RestError::sending(reply->error(), reply->errorString());
            done(nullptr, &failure);
            return;
        }
        const HttpResponse response = responseOf(*reply);
        done(&response, nullptr);
    });
}

RestError RestClient::reportFailure(const std::exception_ptr& error, const HttpResponse& response,
                                    const RestEndpoint& endpoint) {
    const RestError failure = RestError::fromResponse(error, response.statusCode, response.body);
    helpers_service::log(endpoint.logDescription, failure.text, response, traceOf(endpoint, response));
    return failure;
}

namespace rest_read {

void requireStatus(const HttpResponse& response, const RestEndpoint& endpoint) {
    if (response.statusCode != endpoint.successStatus) {
        throw ServiceException(endpoint.errorMessage, response.statusCode);
    }
}

nlohmann::ordered_json object(const HttpResponse& response) {
    nlohmann::ordered_json json = parsed(response);
    if (!json.is_object()) {
        throw ResponseFormatError("Expected a JSON object but got " + std::string(json.type_name()));
    }
    return json;
}

nlohmann::ordered_json array(const HttpResponse& response) {
    nlohmann::ordered_json json = parsed(response);
    if (!json.is_array()) {
        throw ResponseFormatError("Expected a JSON array but got " + std::string(json.type_name()));
    }
    return json;
}

} // namespace rest_read

std::optional<QString> userTimeZoneId() {
    const QByteArray id = QTimeZone::systemTimeZoneId();
    // A POSIX rule such as "EST5EDT" or a bare offset is no IANA name the server could look up.
    if (id.isEmpty() || !QTimeZone::isTimeZoneIdAvailable(id) || (!id.contains('/') && id != "UTC")) {
        return std::nullopt;
    }
    return QString::fromLatin1(id);
}
