#pragma once
// The session served over HTTP on the addresses given: Qt HttpServer reads
// the requests, SessionHttp answers them. Around the library, the limits it
// lacks: connections only from the local network, a cap on connections (in
// all and per address), on the bytes of one request, and on idle time.

#include "session_http.h"

#include <QAbstractHttpServer>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <optional>

namespace talora::session {

struct ConnectionLimits {
    int maxConnections = 2000;      // a few per pupil for a class of several hundred
    int maxPerAddress = 32;         // a browser opens six at most
    qint64 maxRequestBytes = 16384; // headers and body of one request
    int idleMilliseconds = 30000;
};

// What one connection may still do: the bytes of its request, its idle time.
class ConnectionWatch final : public QObject {
    Q_OBJECT
public:
    ConnectionWatch(QTcpSocket* socket, ConnectionLimits limits); // a child of the socket
    void received();
    void replied();

private:
    QTcpSocket* socket_;
    qint64 cap_;
    qint64 counted_ = 0;
    QTimer idle_;
};

// A listening socket that refuses connections from outside the local
// network and past the caps, and watches each connection it gives.
class GuardedTcpServer final : public QTcpServer {
    Q_OBJECT
public:
    GuardedTcpServer(ConnectionLimits limits, QHash<QString, int>& perAddress, int& total,
                     QObject* parent);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    ConnectionLimits limits_;
    QHash<QString, int>& perAddress_;
    int& total_;
};

class SessionServer final : public QAbstractHttpServer {
    Q_OBJECT
public:
    SessionServer(ClassSession& session, ConnectionLimits limits = {}, QObject* parent = nullptr);
    ~SessionServer() override;

    // Listens on every address at port (0: a free one, then the same for
    // all); the port, or the French reason.
    std::variant<quint16, QString> start(const QList<QHostAddress>& addresses, quint16 port);
    [[nodiscard]] const QList<QHostAddress>& addresses() const { return addresses_; }
    [[nodiscard]] quint16 port() const { return port_; }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    ClassSession& session_;
    ConnectionLimits limits_;
    std::unique_ptr<SessionHttp> http_;
    QList<QHostAddress> addresses_;
    quint16 port_ = 0;
    QHash<QString, int> perAddress_;
    int total_ = 0;
    QTimer connectionsCheck_;
};

} // namespace talora::session
