#pragma once
// Ctrl-C (SIGINT) and SIGTERM during a long job: while an InterruptGuard
// lives, either signal only raises a flag that the job looks at between two
// writes and between two steps, so that the job ends through its own error
// path, its unfinished file removed. A second signal ends the program at
// once, as it would have without the guard. A file-size limit (SIGXFSZ) is
// ignored meanwhile: the write fails like one on a full disk.

namespace talora {

class InterruptGuard {
public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;
};

// True once SIGINT or SIGTERM has arrived under a guard (until the guard ends).
bool interruptRequested();

} // namespace talora
