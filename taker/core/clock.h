#pragma once
// Where TALOXE takes the time of day from: the host's local time, or a
// clock that a test sets.

#include "answer_file.h"

namespace talora::taker {

class Clock {
public:
    virtual ~Clock() = default;
    // The current moment in local time.
    virtual SheetTime now() = 0;
};

// The host's clock in the local time zone.
class SystemClock final : public Clock {
public:
    SheetTime now() override;
};

// A clock that shows what it was set to; each reading adds `step` seconds.
class FixedClock final : public Clock {
public:
    explicit FixedClock(SheetTime time, int step = 0) : time_(time), step_(step) {}
    SheetTime now() override;
    void set(SheetTime time) { time_ = time; }

private:
    SheetTime time_;
    int step_;
};

} // namespace talora::taker
