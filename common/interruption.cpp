#include "interruption.h"

#include <csignal>

namespace talora {
namespace {

volatile std::sig_atomic_t interrupted = 0;
int guards = 0;
struct sigaction previousInt {};
struct sigaction previousTerm {};
struct sigaction previousXfsz {};

extern "C" void onInterrupt(int) {
    interrupted = 1;
}

} // namespace

InterruptGuard::InterruptGuard() {
    if (guards++ > 0) {
        return;
    }
    interrupted = 0;
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // Not restarted: a wait for Enter or a slow read returns, and the job
    // looks at the flag. Reset after one: a second signal ends the program.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, &previousInt);
    sigaction(SIGTERM, &action, &previousTerm);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &previousXfsz);
}

InterruptGuard::~InterruptGuard() {
    if (--guards > 0) {
        return;
    }
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
    sigaction(SIGXFSZ, &previousXfsz, nullptr);
    interrupted = 0;
}

bool interruptRequested() {
    return interrupted != 0;
}

} // namespace talora
