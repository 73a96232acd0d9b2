#pragma once
// How often one address may try to join: a sliding window of attempts per
// address, so that the six-digit code cannot be guessed by trying them all.

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <unordered_map>

namespace talora::session {

class JoinLimiter {
public:
    using Clock = std::chrono::steady_clock;
    JoinLimiter(std::size_t attempts, Clock::duration window)
        : attempts_(attempts), window_(window) {}

    // Counts one attempt from address at now; false when it is one too many
    // (refused attempts count too, so waiting is the only way through).
    bool allow(const std::string& address, Clock::time_point now);

private:
    void forgetOld(Clock::time_point now);

    std::size_t attempts_;
    Clock::duration window_;
    std::unordered_map<std::string, std::deque<Clock::time_point>> seen_;
    Clock::time_point lastSweep_{};
};

} // namespace talora::session
