/*
 * Serves scripted HTTP answers on loopback. Bytes are gathered per socket until a request is
 * complete; it is then recorded, matched by method and path to the next queued answer, and the
 * connection is closed after the reply. The work is driven by socket signals, so the thread's
 * event loop must run. listen() has to come before publishableKey(), because the key contains the
 * port.
 */
#include "scripted_fapi.h"

#include <QTcpSocket>
#include <QUrl>

ScriptedFapi::ScriptedFapi() {
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // Several connections may be waiting when the signal arrives, so the queue is emptied.
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                // Buffers are keyed by the socket's address, so the entry must go before that
                // address can be used again.
                m_buffers.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

bool ScriptedFapi::listen() {
    // No port is given, so the system picks a free one and parallel runs do not collide.
    return m_server.listen(QHostAddress::LocalHost);
}

QString ScriptedFapi::publishableKey() const {
    const QByteArray host = QStringLiteral("127.0.0.1:%1$").arg(m_server.serverPort()).toLatin1();
    return QStringLiteral("pk_test_") +
           QString::fromLatin1(host.toBase64(QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals));
}

void ScriptedFapi::answer(const QByteArray& methodAndPath, Response response) {
    m_script[methodAndPath].append(std::move(response));
}

void ScriptedFapi::readFrom(QTcpSocket* socket) {
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    Request request;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    // The body may arrive later than the headers. The buffer is kept and parsed again from the
    // start on the next readyRead; a missing length counts as 0.
    if (buffer.size() < headerEnd + 4 + length)
        return;
    request.body = buffer.mid(headerEnd + 4, length);
    buffer.clear();

    const QList<QByteArray> requestLine = lines[0].trimmed().split(' ');
    request.method = requestLine.value(0);
    const QUrl target(QString::fromLatin1(requestLine.value(1)));
    request.path = target.path();
    request.query = QUrlQuery(target);
    m_requests.append(request);

    Response response{404, R"({"errors":[{"code":"resource_not_found","message":"not scripted"}]})", {}};
    // The query is not part of the lookup, so a script entry matches whatever parameters are sent.
    QList<Response>& queue = m_script[request.method + ' ' + request.path.toUtf8()];
    if (!queue.isEmpty())
        response = queue.takeFirst();

    QByteArray reply = "HTTP/1.1 " + QByteArray::number(response.status) + " X\r\n";
    reply += "Content-Type: application/json\r\nConnection: close\r\n";
    reply += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    for (const auto& [name, value] : response.headers)
        reply += name + ": " + value + "\r\n";
    socket->write(reply + "\r\n" + response.body);
    // Closes only after the pending reply has been written.
    socket->disconnectFromHost();
}
