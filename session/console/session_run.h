#pragma once
// Everything a session needs around it, for both front ends: the
// questionnaire opened, the addresses chosen, the server listening, and
// SIGINT/SIGTERM turned into the end of the Qt event loop.

#include "class_session.h"
#include "exit_status.h"
#include "session_server.h"

#include <QObject>

#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace talora::session {

struct ServeOptions {
    std::string questionnaire; // host path, UTF-8
    int port = 8080;
    std::optional<std::string> listen; // one address
    bool shuffle = false;
};

// A running session: the session, its server and the address to give.
struct RunningSession {
    taker::SystemClock clock;
    taker::HostAnswerOutput output;
    taker::HostRandom random;
    std::unique_ptr<ClassSession> session;
    std::unique_ptr<SessionServer> server;
    QString address;            // "http://HOST:PORT/": the one to type
    QStringList otherAddresses; // the same session on the machine's other addresses
};

// Opens the questionnaire and starts serving it; the French reason when it
// cannot (status: Failed for a failure, UsageError for a bad argument).
struct ServeFailure {
    int status = exitstatus::Failed;
    std::string message;
};
std::variant<std::unique_ptr<RunningSession>, ServeFailure>
startSession(const ServeOptions& options);

// SIGINT and SIGTERM quit the Qt event loop instead of killing the program:
// every pass is then closed with its journal whole.
void quitOnSignals();

// "N test(s) en cours gardé(s) …": the last line of a session.
std::string endLine(const ClassSession& session);

} // namespace talora::session
