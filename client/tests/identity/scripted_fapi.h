#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QTcpServer>
#include <QUrlQuery>

class QTcpSocket;

// A loopback HTTP server that answers Frontend API requests from a script and records what it received,
// for checking the requests' shape and the client's multi-step flows without the real stand-in.
class ScriptedFapi : public QObject {
    Q_OBJECT

public:
    struct Request {
        QByteArray method;
        QString path;
        QUrlQuery query;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;

        QUrlQuery form() const { return QUrlQuery(QString::fromUtf8(body)); }
    };
    struct Response {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
    };

    ScriptedFapi();

    bool listen();
    QString publishableKey() const;
    // Queues the answer to the next "METHOD /path" request; an unscripted request gets a 404.
    void answer(const QByteArray& methodAndPath, Response response);
    const QList<Request>& requests() const { return m_requests; }

private:
    void readFrom(QTcpSocket* socket);

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QHash<QByteArray, QList<Response>> m_script;
    QList<Request> m_requests;
};
