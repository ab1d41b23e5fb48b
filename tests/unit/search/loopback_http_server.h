// A one-route HTTP server on 127.0.0.1 for the client tests: it records the request
// target of every request and answers each with the status and body it was given.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

class LoopbackHttpServer : public QObject {
public:
    LoopbackHttpServer()
    {
        // Port 0 lets the system pick a free port; baseUrl reads the chosen one back.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // Takes every pending connection, since one signal can stand for several.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onReadyRead(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    void setReply(int status, QByteArray body)
    {
        m_status = status;
        m_body = std::move(body);
    }
    // When set, requests are read but never answered.
    void setSilent(bool silent) { m_silent = silent; }
    const QList<QByteArray> &targets() const { return m_targets; }

private:
    void onReadyRead(QTcpSocket *socket)
    {
        // Bytes gather per socket until the blank line that ends the headers; a request body is
        // never read.
        QByteArray &pending = m_pending[socket];
        pending += socket->readAll();
        const qsizetype end = pending.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // The target is the second space-separated field of the request line: "GET /x?q=house
        // HTTP/1.1" gives "/x?q=house".
        const QList<QByteArray> requestLine = pending.left(pending.indexOf("\r\n")).split(' ');
        m_targets.append(requestLine.value(1));
        pending.clear();
        // A silent server has still recorded the target.
        if (m_silent)
            return;
        // Content-Length matches the body and the connection is closed after each reply, so each
        // connection carries one exchange.
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(m_status) + " X\r\n"
                            "Content-Type: application/json\r\n"
                            "Content-Length: " + QByteArray::number(m_body.size()) + "\r\n"
                            "Connection: close\r\n\r\n" + m_body;
        socket->write(answer);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_pending;
    QList<QByteArray> m_targets;
    int m_status = 200;
    QByteArray m_body;
    bool m_silent = false;
};
