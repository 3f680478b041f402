#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <functional>

class QTcpServer;
class QTcpSocket;

using RawHeaders = QList<QPair<QByteArray, QByteArray>>;

// One request exactly as it came over the wire.
struct RecordedRequest {
    QByteArray method;
    QByteArray target;  // the raw request target: path and query, bytes as sent
    RawHeaders headers; // in the order sent, names as sent
    QByteArray body;

    QByteArray path() const {
        return target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
    }
    QByteArray query() const {
        return target.indexOf('?') < 0 ? QByteArray() : target.mid(target.indexOf('?') + 1);
    }
    // The first header called `name` (case-insensitive), or empty.
    QByteArray header(const QByteArray& name) const;
    QList<QByteArray> headerNames() const;
};

struct FakeResponse {
    int status = 200;
    RawHeaders headers; // Content-Length is added unless given
    QByteArray body;

    // A JSON answer with "Content-Type: application/json; charset=utf-8".
    static FakeResponse json(int status, const QByteArray& body);
};

// A small HTTP/1.1 server on a loopback port for client tests. It runs on the test's own event loop, so
// a client request and its answer interleave deterministically with the test. It records every request
// and answers with the handler's response (by default 200 with an empty body). Keep-alive connections
// are served request after request; chunked request bodies are not supported (Qt sends Content-Length).
class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<FakeResponse(const RecordedRequest&)>;

    explicit FakeHttpServer(QObject* parent = nullptr);
    ~FakeHttpServer() override;

    // Listens on 127.0.0.1 at `port` (0 picks a free one). Returns false when the port is taken.
    bool listen(quint16 port = 0);
    // Stops listening and drops open connections; listen() may be called again with the same port.
    void close();
    quint16 port() const;
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;

    void setHandler(Handler handler);
    // Every request gets `response`.
    void respondWith(const FakeResponse& response);

    // While holding, requests are recorded but left unanswered until answerHeld() answers the oldest
    // one: a peer that waits on this server can be kept waiting as long as a test needs.
    void setHolding(bool holding) { m_holding = holding; }
    int heldCount() const { return int(m_held.size()); }
    // False when nothing is held (or the held request's connection is gone).
    bool answerHeld(const FakeResponse& response);

    const QList<RecordedRequest>& requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

signals:
    void requestReceived(const RecordedRequest& request);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);

    QTcpServer* m_server;
    quint16 m_port = 0;
    Handler m_handler;
    QList<RecordedRequest> m_requests;
    bool m_holding = false;
    QList<QPointer<QTcpSocket>> m_held;
};
