/*
 * Accepts TCP connections under caps shared by all listeners, has SessionHttp answer each parsed
 * request, and writes the replies back. GuardedTcpServer admits a connection and ties a
 * ConnectionWatch to it; the HTTP library then reads it and calls handleRequest. A reply that
 * depends on a journal is parked until flush has synced the journals, while others go out at once.
 * start() must succeed before requests are served, since it creates the SessionHttp they go
 * through.
 */
#include "session_server.h"

#include "network_rules.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMetaEnum>
#include <QPointer>
#include <QTcpSocket>

#include <chrono>

namespace talora::session {

namespace {

QByteArray methodName(QHttpServerRequest::Method method) {
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    default:
        return "OTHER";
    }
}

} // namespace

// A child of the socket, so both die together. The idle time runs from the accept, so a client
// that connects and sends nothing is dropped too.
ConnectionWatch::ConnectionWatch(QTcpSocket* socket, ConnectionLimits limits)
    : QObject(socket), socket_(socket), cap_(limits.maxRequestBytes) {
    idle_.setSingleShot(true);
    idle_.setInterval(limits.idleMilliseconds);
    QObject::connect(&idle_, &QTimer::timeout, socket_, &QTcpSocket::abort);
    idle_.start();
}

void ConnectionWatch::received() {
    idle_.start();
    // The sum grows with each arrival: with a cap of 16384, arrivals of 6000, 6000 and 5000 make
    // 17000 and close the connection, while exactly 16384 passes.
    counted_ += socket_->bytesAvailable();
    if (counted_ > cap_) {
        socket_->abort();
    }
}

// Runs each time reply bytes leave, so a long reply that keeps moving does not count as idle.
void ConnectionWatch::replied() {
    counted_ = 0;
    idle_.start();
}

GuardedTcpServer::GuardedTcpServer(ConnectionLimits limits, QHash<QString, int>& perAddress,
                                   int& total, QObject* parent)
    : QTcpServer(parent), limits_(limits), perAddress_(perAddress), total_(total) {}

// The unique_ptr owns the socket until it is admitted, so every early return frees it.
void GuardedTcpServer::incomingConnection(qintptr descriptor) {
    auto socket = std::make_unique<QTcpSocket>();
    if (!socket->setSocketDescriptor(descriptor)) {
        return;
    }
    const QHostAddress peer = socket->peerAddress();
    const QString key = peer.toString();
    // value() gives 0 for an unknown address without inserting it, so refused peers leave no
    // entry. With a limit of 32, the 33rd connection is refused.
    if (!isLocalNetwork(peer) || total_ >= limits_.maxConnections ||
        perAddress_.value(key) >= limits_.maxPerAddress) {
        socket->abort(); // closed before a byte is read
        return;
    }
    ++total_;
    ++perAddress_[key];
    QTcpSocket* s = socket.release();
    s->setParent(this);
    // Counts fall when the socket is destroyed, which happens once, so each admission is undone
    // exactly once. Removing entries at zero keeps the table to addresses still connected.
    QObject::connect(s, &QObject::destroyed, this, [this, key] {
        --total_;
        if (--perAddress_[key] <= 0) {
            perAddress_.remove(key);
        }
    });
    // The bytes of the request being read: the library keeps them all, so a
    // request past the cap closes the connection; a reply starts the count
    // anew. A connection silent for too long is closed too.
    auto* watch = new ConnectionWatch(s, limits_);
    // Connected before addPendingConnection hands the socket over, so received() runs ahead of the
    // library's own reader and sees the bytes before they are consumed.
    QObject::connect(s, &QTcpSocket::readyRead, watch, &ConnectionWatch::received);
    QObject::connect(s, &QTcpSocket::bytesWritten, watch, &ConnectionWatch::replied);
    // Deletion waits for the event loop, because abort() can emit disconnected while one of the
    // socket's slots is still running.
    QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    addPendingConnection(s);
    emit newConnection();
}

SessionServer::SessionServer(ClassSession& session, ConnectionLimits limits, QObject* parent)
    : QAbstractHttpServer(parent), session_(session), limits_(limits) {
    connectionsCheck_.setInterval(5000);
    QObject::connect(&connectionsCheck_, &QTimer::timeout, this,
                     [this] { session_.checkConnections(std::chrono::steady_clock::now()); });
}

SessionServer::~SessionServer() = default;

std::variant<quint16, QString> SessionServer::start(const QList<QHostAddress>& addresses,
                                                    quint16 port, bool skipUnavailable) {
    QStringList hosts;
    QString firstFailure;
    for (const QHostAddress& address : addresses) {
        auto* server = new GuardedTcpServer(limits_, perAddress_, total_, this);
        if (!server->listen(address, port)) {
            const QString reason =
                QStringLiteral("La séance ne peut pas écouter sur %1 (port %2) : %3.")
                    .arg(address.toString())
                    .arg(port)
                    .arg(server->errorString());
            delete server;
            if (!skipUnavailable) {
                return reason;
            }
            if (firstFailure.isEmpty()) {
                firstFailure = reason;
            }
            continue;
        }
        // With port 0 and a first listener given 49731, the later addresses must listen on 49731
        // as well. An address skipped before that leaves port at 0, so the next one chooses.
        port = server->serverPort(); // a free port chosen once, then the same everywhere
        bind(server);
        addresses_.append(address);
    }
    if (addresses_.isEmpty()) {
        return firstFailure;
    }
    port_ = port;
    // The Host names need the final port. Connections arrive through the event loop, which does
    // not run inside this function, so http_ is set before a request can come.
    hosts = hostNames(addresses_, port_);
    http_ = std::make_unique<SessionHttp>(session_, hosts);
    connectionsCheck_.start();
    return port_;
}

bool SessionServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    HttpCall call;
    call.method = methodName(request.method());
    call.path = request.url().path(QUrl::FullyEncoded).toLatin1();
    call.headers = request.headers();
    call.body = request.body();
    call.remote = request.remoteAddress();
    HttpReply reply = http_->handle(call, std::chrono::steady_clock::now());
    QHttpServerResponder responder = makeResponder(request, socket);
    // HTTP/1.1 replies must follow the order of their requests: a ready reply sent ahead of a
    // parked one would be taken for the parked one's answer.
    if (reply.awaitsJournalOf || parkedSockets_.contains(socket)) {
        // Acknowledged once the journal is on the disk, with the others of
        // this turn of the event loop: one wait on the disk for all of them.
        parkedSockets_.insert(socket);
        parked_.push_back(Parked{socket, std::move(responder), std::move(reply)});
        if (!flushQueued_) {
            flushQueued_ = true;
            QTimer::singleShot(0, this, &SessionServer::flush);
        }
        return true;
    }
    send(responder, reply);
    return true;
}

void SessionServer::flush() {
    flushQueued_ = false;
    const std::vector<std::size_t> failed = session_.syncJournals();
    for (Parked& p : parked_) {
        if (p.socket.isNull()) {
            continue; // the pupil's device went away; its pass is kept all the same
        }
        // A reply parked only to keep its order has no pass and goes out unchanged. If failed
        // holds 3, replies waiting on pass 3 become journalNotKept() and those on pass 4 are sent
        // as they are.
        const bool lost =
            p.reply.awaitsJournalOf &&
            std::find(failed.begin(), failed.end(), *p.reply.awaitsJournalOf) != failed.end();
        send(p.responder, lost ? journalNotKept() : p.reply);
    }
    parked_.clear();
    parkedSockets_.clear();
}

void SessionServer::send(QHttpServerResponder& responder, const HttpReply& reply) {
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
    for (const auto& [name, value] : reply.headers) {
        responder.writeHeader(name, value);
    }
    if (reply.status == 204) {
        responder.writeBody(QByteArray()); // no content, not even its length
    } else {
        responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
        responder.writeBody(reply.body);
    }
}

// The library calls this for a request that handleRequest declines by returning false; the
// connection is closed with no reply.
void SessionServer::missingHandler(const QHttpServerRequest&, QTcpSocket* socket) {
    socket->abort();
}

} // namespace talora::session
