#include "join_limiter.h"

namespace talora::session {

void JoinLimiter::forgetOld(Clock::time_point now) {
    for (auto it = seen_.begin(); it != seen_.end();) {
        auto& times = it->second;
        while (!times.empty() && now - times.front() >= window_) {
            times.pop_front();
        }
        it = times.empty() ? seen_.erase(it) : std::next(it);
    }
    lastSweep_ = now;
}

bool JoinLimiter::allow(const std::string& address, Clock::time_point now) {
    if (now - lastSweep_ >= window_) {
        forgetOld(now); // the table holds only the addresses of the last window
    }
    auto& times = seen_[address];
    while (!times.empty() && now - times.front() >= window_) {
        times.pop_front();
    }
    if (times.size() >= attempts_) {
        times.pop_front(); // the refused attempt counts: the window moves on
        times.push_back(now);
        return false;
    }
    times.push_back(now);
    return true;
}

} // namespace talora::session
