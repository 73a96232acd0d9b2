#pragma once
// The session's HTTP interface, as one function from a request to its reply:
// the checks every request passes (address, Host, Origin, sizes, token,
// CSRF header), then the page's files or the JSON API mapped onto the
// ClassSession. Nothing here touches a socket, so tests and the fuzz target
// call it directly.

#include "class_session.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QStringList>

#include <optional>

namespace talora::session {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpCall {
    QByteArray method;   // "GET", "POST"...
    QByteArray path;     // as sent, without the query
    HttpHeaders headers; // names in any letter case
    QByteArray body;
    QHostAddress remote;
};

struct HttpReply {
    int status = 200;
    HttpHeaders headers;
    QByteArray body;
    // The pass whose journal must be on the disk before this reply is sent.
    std::optional<std::size_t> awaitsJournalOf;
};

// The reply to an action whose journal could not be put on the disk.
HttpReply journalNotKept();

struct HttpLimits {
    qsizetype maxBody = 4096;
    qsizetype maxHeaders = 8192; // names and values together
};

inline constexpr char TokenCookie[] = "talora_token";

class SessionHttp {
public:
    // hosts: the Host header values that name this server ("10.0.0.2:8080").
    SessionHttp(ClassSession& session, QStringList hosts, HttpLimits limits = {});

    HttpReply handle(const HttpCall& call, ClassSession::Time now);

private:
    HttpReply api(const HttpCall& call, ClassSession::Time now);
    HttpReply join(const HttpCall& call, ClassSession::Time now);

    ClassSession& session_;
    QStringList hosts_;
    HttpLimits limits_;
};

} // namespace talora::session
