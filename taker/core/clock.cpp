/*
 * Supplies the times written into a pass, from the host's local time or from a settable clock that
 * moves on by a fixed step.
 */
#include "clock.h"

#include <ctime>

namespace talora::taker {

namespace {
SheetTime fromTm(const std::tm& tm) {
    return SheetTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                     tm.tm_hour,        tm.tm_min,     tm.tm_sec};
}
} // namespace

SheetTime SystemClock::now() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return fromTm(tm);
}

SheetTime FixedClock::now() {
    const SheetTime shown = time_;
    if (step_ != 0) {
        std::tm tm{};
        tm.tm_year = time_.year - 1900;
        tm.tm_mon = time_.month - 1;
        tm.tm_mday = time_.day;
        tm.tm_hour = time_.hour;
        tm.tm_min = time_.minute;
        // May pass 59: 23:59:58 with a step of 5 gives second 63, carried below to 00:00:03 of the
        // next day.
        tm.tm_sec = time_.second + step_;
        tm.tm_isdst = 0;
        timegm(&tm); // normalises the fields
        time_ = fromTm(tm);
    }
    return shown;
}

} // namespace talora::taker
