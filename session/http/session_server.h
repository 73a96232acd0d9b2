#pragma once
// The session served over HTTP on the addresses given: Qt HttpServer reads
// the requests, SessionHttp answers them. Around the library, the limits it
// lacks: connections only from the local network, a cap on connections (in
// all and per address), on the bytes of one request, and on idle time.

#include "session_http.h"

#include <QAbstractHttpServer>
#include <QHash>
#include <QHttpServerResponder>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <deque>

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
    // all); the port, or the French reason. With skipUnavailable, an address
    // that cannot be listened on is left out, as long as one can.
    std::variant<quint16, QString> start(const QList<QHostAddress>& addresses, quint16 port,
                                         bool skipUnavailable = false);
    [[nodiscard]] const QList<QHostAddress>& addresses() const { return addresses_; }
    [[nodiscard]] quint16 port() const { return port_; }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    // A reply that waits for its pass's journal, or for an earlier reply on
    // the same connection that does.
    struct Parked {
        QPointer<QTcpSocket> socket;
        QHttpServerResponder responder;
        HttpReply reply;
    };
    static void send(QHttpServerResponder& responder, const HttpReply& reply);
    // Puts every pending journal on the disk at once, then sends the replies
    // that waited for it, in their order.
    void flush();

    ClassSession& session_;
    ConnectionLimits limits_;
    std::deque<Parked> parked_;
    QSet<QTcpSocket*> parkedSockets_;
    bool flushQueued_ = false;
    std::unique_ptr<SessionHttp> http_;
    QList<QHostAddress> addresses_;
    quint16 port_ = 0;
    QHash<QString, int> perAddress_;
    int total_ = 0;
    QTimer connectionsCheck_;
};

} // namespace talora::session
