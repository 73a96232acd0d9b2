#pragma once
// Which addresses the session serves and listens on: the school's network
// (private ranges, link-local) and the machine itself, never the internet.

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

namespace talora::session {

// Loopback, or a private or link-local range (IPv4 and IPv6, IPv4 written
// in IPv6 included).
bool isLocalNetwork(const QHostAddress& address);

// The addresses to listen on by default: this machine's IPv4 addresses on
// the local network, then loopback.
QList<QHostAddress> defaultListenAddresses();

// "HOST:PORT" as a browser writes it in the Host header ("[::1]:8080").
QString hostWithPort(const QHostAddress& address, quint16 port);

// Every Host header value that names the session on these addresses: with
// the port, "localhost" for loopback, and without the port when it is 80
// (a browser leaves HTTP's own port out of Host and Origin).
QStringList hostNames(const QList<QHostAddress>& addresses, quint16 port);

} // namespace talora::session
