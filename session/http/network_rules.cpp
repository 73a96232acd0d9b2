/*
 * Decides which callers count as local and under which names the session may be addressed.
 * defaultListenAddresses() filters the machine's own addresses through isLocalNetwork(), and
 * hostNames() turns listening addresses into the Host values a request may carry.
 */
#include "network_rules.h"

#include <QNetworkInterface>

namespace talora::session {

bool isLocalNetwork(const QHostAddress& address) {
    bool ok = false;
    const QHostAddress v4(address.toIPv4Address(&ok));
    if (ok) {
        static const std::pair<QHostAddress, int> ranges[] = {
            {QHostAddress(QStringLiteral("127.0.0.0")), 8},
            {QHostAddress(QStringLiteral("10.0.0.0")), 8},
            {QHostAddress(QStringLiteral("172.16.0.0")), 12},
            {QHostAddress(QStringLiteral("192.168.0.0")), 16},
            {QHostAddress(QStringLiteral("169.254.0.0")), 16},
        };
        for (const auto& [net, bits] : ranges) {
            if (v4.isInSubnet(net, bits)) {
                return true;
            }
        }
        return false;
    }
    if (address.protocol() != QAbstractSocket::IPv6Protocol) {
        return false;
    }
    // A link-local address can carry an interface name, as in fe80::1%eth0; the copy drops it so
    // that only the address itself is compared.
    QHostAddress plain(address);
    plain.setScopeId(QString());
    return plain.isLoopback() || plain.isInSubnet(QHostAddress(QStringLiteral("fc00::")), 7) ||
           plain.isInSubnet(QHostAddress(QStringLiteral("fe80::")), 10);
}

QList<QHostAddress> defaultListenAddresses() {
    QList<QHostAddress> addresses;
    for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback() && isLocalNetwork(a) &&
            !addresses.contains(a)) {
            addresses.append(a);
        }
    }
    addresses.append(QHostAddress(QHostAddress::LocalHost));
    return addresses;
}

QString hostWithPort(const QHostAddress& address, quint16 port) {
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QStringLiteral("[") + address.toString() + QStringLiteral("]")
                             : address.toString();
    return host + QStringLiteral(":") + QString::number(port);
}

QStringList hostNames(const QList<QHostAddress>& addresses, quint16 port) {
    QStringList hosts;
    for (const QHostAddress& address : addresses) {
        QStringList names{hostWithPort(address, port)};
        if (address.isLoopback()) {
            names.append(QStringLiteral("localhost:") + QString::number(port));
        }
        for (const QString& name : std::as_const(names)) {
            hosts.append(name);
            if (port == 80) {
                hosts.append(name.chopped(3));
            }
        }
    }
    hosts.removeDuplicates();
    return hosts;
}

} // namespace talora::session
