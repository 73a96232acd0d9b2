// The HTTP library's own bare server, the floor of the session's
// throughput: one route that answers "hello", on loopback, a free port.
// Prints "port : N" and serves until killed.
#include <QCoreApplication>
#include <QHttpServer>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QHttpServer server;
    server.route("/", [] { return "hello"; });
    const quint16 port = server.listen(QHostAddress::LocalHost, 0);
    if (port == 0) {
        return 1;
    }
    std::printf("port : %u\n", static_cast<unsigned>(port));
    std::fflush(stdout);
    return QCoreApplication::exec();
}
