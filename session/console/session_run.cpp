/*
 * Prepares and starts a session from the command's options, and turns termination signals into a
 * normal exit of the Qt event loop. startSession() checks the address, opens the questionnaire and
 * finds the journal folder before it builds anything, then creates the session and the server that
 * works on it. Each failure comes back as an exit status with a French message. quitOnSignals() is
 * separate and needs the Qt application to exist already.
 */
#include "session_run.h"

#include "network_rules.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace talora::session {

namespace {

// The read end comes first, then the write end; -1 means that the pipe has not been made yet.
int signalPipe[2] = {-1, -1};

// A signal handler may call very few functions, and Qt's are not among them, so it just writes a
// byte that wakes the event loop. A full pipe loses nothing: bytes are already waiting there.
void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// One journal and up to a few connections per pupil: a class of several
// hundred needs more files than the default soft limit.
void raiseFileLimit() {
    rlimit limit{};
    // The soft limit can be raised up to the hard one without privileges. If that fails, the
    // session goes on with the limit it has.
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

QString url(const QString& hostAndPort) {
    return QStringLiteral("http://") + hostAndPort + QStringLiteral("/");
}

} // namespace

void quitOnSignals() {
    // A second call does nothing, and if the pipe cannot be made the signals keep their former
    // effect. Non-blocking ends let the read loop below stop once the pipe is empty and keep the
    // handler from waiting; O_CLOEXEC keeps the pipe out of programs started from here.
    if (signalPipe[0] >= 0 || ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    auto* notifier =
        new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, QCoreApplication::instance(), [] {
        char byte = 0;
        // Every waiting byte is read, or the notifier would fire again for signals already
        // handled.
        while (::read(signalPipe[0], &byte, 1) > 0) {
        }
        // exit, not quit: quit would ask the teacher's window first.
        QCoreApplication::exit(0);
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    // Writing to a connection that the other side has closed then returns an error instead of
    // ending the program.
    std::signal(SIGPIPE, SIG_IGN);
}

std::variant<std::unique_ptr<RunningSession>, ServeFailure>
startSession(const ServeOptions& options) {
    QList<QHostAddress> addresses;
    if (options.listen) {
        QHostAddress address;
        // setAddress() parses a literal IP address and looks up no name, so a host name such as
        // "localhost" is refused here.
        if (!address.setAddress(QString::fromStdString(*options.listen))) {
            return ServeFailure{exitstatus::UsageError,
                                "l'adresse « " + *options.listen + " » n'est pas une adresse IP."};
        }
        if (address == QHostAddress::AnyIPv4 || address == QHostAddress::AnyIPv6) {
            return ServeFailure{exitstatus::UsageError,
                                "--listen attend une adresse de cette machine ; sans --listen, "
                                "la séance écoute sur toutes ses adresses du réseau local."};
        }
        addresses.append(address);
    } else {
        addresses = defaultListenAddresses();
    }
    auto opened = taker::openTest(options.questionnaire);
    if (const auto* message = std::get_if<std::string>(&opened)) {
        return ServeFailure{exitstatus::Failed, *message};
    }
    const std::string journals = taker::journalFolder();
    if (journals.empty()) {
        return ServeFailure{exitstatus::Failed,
                            "Le dossier des journaux est introuvable : ni XDG_STATE_HOME ni "
                            "HOME ne sont définis."};
    }
    // Done before the session and the server exist, because the session reopens unfinished
    // journals as soon as it is built.
    raiseFileLimit();
    auto running = std::make_unique<RunningSession>();
    SessionRules rules;
    rules.shuffle = options.shuffle;
    rules.groupJournalSyncs = true; // the server acknowledges once the journals are on the disk
    const std::string code = newJoinCode(running->random);
    running->session = std::make_unique<ClassSession>(
        std::get<taker::TestFile>(std::move(opened)),
        SessionPorts{running->clock, running->output, journals, running->random}, rules, code);
    // RunningSession declares the server after the session, so the server is destroyed first and
    // never outlives the session it refers to.
    running->server = std::make_unique<SessionServer>(*running->session);
    // The machine's own addresses: one that cannot be listened on (a card
    // going down) is left out; the address named with --listen is not.
    const auto started = running->server->start(addresses, static_cast<quint16>(options.port),
                                                !options.listen.has_value());
    if (const auto* reason = std::get_if<QString>(&started)) {
        return ServeFailure{exitstatus::Failed, reason->toStdString()};
    }
    // The addresses are built with the port that start() reports, not with the one in the options.
    const quint16 port = std::get<quint16>(started);
    const auto& listened = running->server->addresses();
    // The first address listened on is the one to type; the rest go to otherAddresses.
    running->address = url(hostWithPort(listened.front(), port));
    for (qsizetype i = 1; i < listened.size(); ++i) {
        running->otherAddresses.append(url(hostWithPort(listened[i], port)));
    }
    return running;
}

std::string endLine(const ClassSession& session) {
    const std::size_t open = session.passesInProgress();
    if (open == 0) {
        return "fin : aucun test en cours.";
    }
    return "fin : " + std::to_string(open) +
           (open == 1 ? " test en cours gardé dans son journal"
                      : " tests en cours gardés dans leurs journaux") +
           " : la même séance relancée les reprend.";
}

} // namespace talora::session
