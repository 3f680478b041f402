/*
 * Answers HTTP/1.1 requests on loopback sockets and keeps what clients sent. Bytes read from a
 * socket join that connection's unfinished remainder, takeRequest() cuts complete requests off the
 * front, and onReadyRead() records each one, then either answers it through m_handler and
 * serialised() or queues its socket in m_held for answerHeld(). Sockets are made children of the
 * server object, where close() finds them. listen() must succeed before port() and baseUrl() name
 * a usable address.
 */
#include "fake_http_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <optional>

namespace {

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 413:
        return "Payload Too Large";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// Parses one complete request from the front of `buffer` and removes it; nothing when more bytes are due.
std::optional<RecordedRequest> takeRequest(QByteArray& buffer) {
    // The buffer stays untouched until the blank line and the whole body are there, so the next
    // read can try again. With "POST /a HTTP/1.1", "Content-Length: 5" and the body "hello",
    // headEnd is 35, the body starts at 39 and 44 bytes are removed; with only 41 bytes there is
    // no request yet.
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return std::nullopt;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    RecordedRequest request;
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    qsizetype contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Splitting at '\n' leaves a '\r' on each line but the last, whose line end belongs to the
        // terminator that left() cut off.
        const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon);
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("content-length", Qt::CaseInsensitive) == 0)
            contentLength = value.toLongLong();
    }
    const qsizetype bodyStart = headEnd + 4;
    if (buffer.size() < bodyStart + contentLength)
        return std::nullopt;
    request.body = buffer.mid(bodyStart, contentLength);
    buffer.remove(0, bodyStart + contentLength);
    return request;
}

QByteArray serialised(const FakeResponse& response) {
    QByteArray out =
        "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    bool hasLength = false;
    for (const auto& [name, value] : response.headers) {
        hasLength = hasLength || name.compare("content-length", Qt::CaseInsensitive) == 0;
        out += name + ": " + value + "\r\n";
    }
    // 1xx, 204 and 304 answers end after the headers; a body there would corrupt the connection.
    const bool bodyless = response.status < 200 || response.status == 204 || response.status == 304;
    if (bodyless)
        return out + "\r\n";
    // A length given by the test goes out unchanged, even when it differs from the body's size.
    if (!hasLength)
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    return out + "\r\n" + response.body;
}

} // namespace

QByteArray RecordedRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

QList<QByteArray> RecordedRequest::headerNames() const {
    QList<QByteArray> names;
    for (const auto& header : headers)
        names.append(header.first);
    return names;
}

FakeResponse FakeResponse::json(int status, const QByteArray& body) {
    return {status, {{"Content-Type", "application/json; charset=utf-8"}}, body};
}

FakeHttpServer::FakeHttpServer(QObject* parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
    , m_handler([](const RecordedRequest&) { return FakeResponse{}; }) {
    connect(m_server, &QTcpServer::newConnection, this, &FakeHttpServer::onNewConnection);
}

FakeHttpServer::~FakeHttpServer() = default;

bool FakeHttpServer::listen(quint16 port) {
    if (!m_server->listen(QHostAddress::LocalHost, port))
        return false;
    // Asked of the socket because `port` may be 0; the value outlives close(), so listen(port())
    // can reopen the same address.
    m_port = m_server->serverPort();
    return true;
}

void FakeHttpServer::close() {
    m_server->close();
    // Aborting a connected socket emits disconnected, which only schedules its deletion, so the
    // pointers in this list stay valid during the loop.
    for (QTcpSocket* socket : findChildren<QTcpSocket*>())
        socket->abort();
}

quint16 FakeHttpServer::port() const {
    return m_port;
}

QString FakeHttpServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void FakeHttpServer::setHandler(Handler handler) {
    m_handler = std::move(handler);
}

void FakeHttpServer::respondWith(const FakeResponse& response) {
    m_handler = [response](const RecordedRequest&) { return response; };
}

void FakeHttpServer::onNewConnection() {
    // One signal may stand for several waiting connections, so the queue is drained.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void FakeHttpServer::onReadyRead(QTcpSocket* socket) {
    // The unfinished tail is kept as a property of the socket, so connections cannot mix their
    // bytes.
    QByteArray buffer = socket->property("pending").toByteArray() + socket->readAll();
    while (std::optional<RecordedRequest> request = takeRequest(buffer)) {
        // Recorded before the signal, so a slot already finds the request in requests(). m_holding
        // is read after it, so a directly connected slot can still decide whether this request is
        // held.
        m_requests.append(*request);
        emit requestReceived(*request);
        if (m_holding)
            m_held.append(QPointer<QTcpSocket>(socket));
        else
            socket->write(serialised(m_handler(*request)));
    }
    socket->setProperty("pending", buffer);
}

bool FakeHttpServer::answerHeld(const FakeResponse& response) {
    if (m_held.isEmpty())
        return false;
    // The entry is used up even when its connection is gone, so the next call moves on to the next
    // held request.
    const QPointer<QTcpSocket> socket = m_held.takeFirst();
    if (!socket)
        return false;
    socket->write(serialised(response));
    return true;
}
