#pragma once
// `taloxe --serve`: a class session, its lines on standard output or the
// teacher's window. The session (Qt's network and HTTP server, the QR code
// of its address) is a module of the package loaded for it alone: the
// pupil's window starts without those libraries.

#include <optional>
#include <string>

namespace talora::session {

struct ServeRequest {
    std::string questionnaire; // host path, UTF-8
    int port = 8080;
    std::optional<std::string> listen; // one address; none: the LAN's and loopback
    bool shuffle = false;
    bool noWindow = false;
    // The program's arguments, for its Qt application.
    int argc = 0;
    char** argv = nullptr;
};

// Runs the session until it ends; the program's exit status (1, with the
// French reason on standard error, when the module cannot be loaded).
int serveClass(const ServeRequest& request);

} // namespace talora::session
