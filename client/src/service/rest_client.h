#pragma once

#include "service/http_response.h"
#include "service/pending.h"
#include "service/rest_error.h"

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

class QNetworkAccessManager;

// What differs between the backend endpoints; the rest of the request pattern lives in RestClient.
struct RestEndpoint {
    QString name;           // "highlight_rest_service.fetchHighlight", for the failure record
    int successStatus;      // 200 for reads and the update, 201 for creations, 204 for the deletion
    QString errorMessage;   // the service error's fixed message
    QString logDescription; // the failure record's description
};

struct RestRequest {
    QByteArray method; // "GET", "POST", "PUT" or "DELETE"
    QByteArray path;   // percent-encoded, beginning "/api/v1/"
    QByteArray query;  // percent-encoded "a=1&b=2", without '?'; empty for none
    std::optional<nlohmann::ordered_json> body;
};

// API_HOST from the environment, read on the first call and kept for the run.
std::optional<QString> configuredApiHost();

// A URL query value or path segment: every byte of the UTF-8 form other than A-Z a-z 0-9 - . _ ~ as %XX.
QByteArray percentEncoded(const QString& value);

// The IANA name of the user's time zone ("Pacific/Auckland", from TZ or the system), when there is a
// usable one: the server then reads calendar dates in the user's zone instead of its own.
std::optional<QString> userTimeZoneId();

// The app-wide network access manager of the calling (user-interface) thread, owned by the application
// object.
QNetworkAccessManager& sharedNetworkAccess();

// How long a request may go without any bytes moving before it fails as a sending error.
inline constexpr int kRequestTimeoutMs = 15000;
// The same for an upload, whose answer waits until the server has read the whole file.
inline constexpr int kUploadTimeoutMs = 120000;

// The request layer shared by the endpoint modules: builds the URL from the host, path and query, sets the
// bearer and content-type headers, sends the compact JSON body, and turns the response into a value or a
// RestError. Failures after a response arrived are written to the console (helpers_service::log) and then
// passed on unchanged; failures of sending are passed on unlogged.
//
// Qt adds its own headers to every request (and nothing here sets others): Host, Connection
// ("Keep-Alive"), Accept-Encoding ("zstd, br, gzip, deflate"; Qt decompresses the answer itself),
// Accept-Language (from the locale, e.g. "en,*"), User-Agent ("Mozilla/5.0") and, with a body,
// Content-Length. Redirects are followed only within the same origin, so the token never leaves it.
class RestClient {
public:
    // `host` gives the base URL ("http://host:port", no trailing slash) or nothing when unconfigured; it is
    // asked on every request, so a module that must read its host once caches it itself.
    using HostSource = std::function<std::optional<QString>()>;

    explicit RestClient(HostSource host, QNetworkAccessManager* network = nullptr);

    // Reads the response of a request: returns the value or throws (ServiceException, ResponseFormatError,
    // a record error).
    template <typename T>
    using Reader = std::function<typename Pending<T>::Value(const HttpResponse&)>;

    // Bytes of the response body received so far and its total (-1 while unknown).
    using Progress = std::function<void(qint64 received, qint64 total)>;

    template <typename T>
    Pending<T> call(const QString& token, const RestRequest& request, const RestEndpoint& endpoint,
                    Reader<T> read, Progress progress = {}) const {
        return exchange<T>(token, request, endpoint, std::move(read),
                           {std::nullopt, std::move(progress), {}});
    }

    // Sends `bytes` as they are (a file, "application/octet-stream") instead of a JSON body; `sent` hears
    // the bytes sent so far and their total. The server reads the whole body before it answers, so the
    // request may go quiet for longer than kRequestTimeoutMs once the bytes are out.
    template <typename T>
    Pending<T> upload(const QString& token, const RestRequest& request, const QByteArray& bytes,
                      const RestEndpoint& endpoint, Reader<T> read, Progress sent = {}) const {
        return exchange<T>(token, request, endpoint, std::move(read), {bytes, {}, std::move(sent)});
    }

    QUrl urlFor(const RestRequest& request) const;
    QNetworkRequest networkRequest(const QString& token, const RestRequest& request) const;

    // Logs an error raised while reading `response` and returns it as the caller receives it.
    static RestError reportFailure(const std::exception_ptr& error, const HttpResponse& response,
                                   const RestEndpoint& endpoint);

private:
    using Completion = std::function<void(const HttpResponse* response, const RestError* failure)>;
    // What goes beyond the JSON request: a raw body in its place, and who hears the bytes move.
    struct Transfer {
        std::optional<QByteArray> rawBody;
        Progress received;
        Progress sent;
    };

    template <typename T>
    Pending<T> exchange(const QString& token, const RestRequest& request, const RestEndpoint& endpoint,
                        Reader<T> read, Transfer transfer) const {
        Pending<T> pending;
        send(
            token, request,
            [pending, endpoint, read](const HttpResponse* response, const RestError* failure) {
                if (failure) {
                    pending.reject(*failure);
                    return;
                }
                std::optional<typename Pending<T>::Value> value;
                try {
                    value = read(*response);
                } catch (...) {
                    pending.reject(reportFailure(std::current_exception(), *response, endpoint));
                    return;
                }
                pending.resolve(std::move(*value));
            },
            std::move(transfer));
        return pending;
    }

    void send(const QString& token, const RestRequest& request, Completion done, Transfer transfer) const;

    HostSource m_host;
    QNetworkAccessManager* m_network;
};

// Readers for the common cases.
namespace rest_read {

// Throws the endpoint's ServiceException unless the status is its success status.
void requireStatus(const HttpResponse& response, const RestEndpoint& endpoint);

// The body as strict UTF-8 JSON of the expected top-level kind; throws ResponseFormatError otherwise.
nlohmann::ordered_json object(const HttpResponse& response);
nlohmann::ordered_json array(const HttpResponse& response);

// For creations, the update and the deletion: the success status ends the call, the body is not read.
inline RestClient::Reader<void> creation(const RestEndpoint& endpoint) {
    return [endpoint](const HttpResponse& response) {
        requireStatus(response, endpoint);
        return std::monostate{};
    };
}

// Every element of a JSON array read by Record::fromResponseJSON, in order; the first bad element fails
// the whole list.
template <typename Record>
QList<Record> records(const nlohmann::ordered_json& array) {
    QList<Record> result;
    result.reserve(static_cast<qsizetype>(array.size()));
    for (const auto& element : array) {
        result.append(Record::fromResponseJSON(element));
    }
    return result;
}

} // namespace rest_read
