#pragma once
// The session as lines on standard output, one per event, for a terminal or
// a script: "adresse : http://HOST:PORT/" and "code : NNNNNN" first.

#include "class_session.h"

#include <cstdio>
#include <string>

namespace talora::session {

// The line that tells an event about a pupil (UTF-8, no line end).
std::string eventLine(SessionEvent event, const PupilStatus& pupil);

class ConsoleObserver final : public SessionObserver {
public:
    explicit ConsoleObserver(std::FILE* out) : out_(out) {}
    void pupilChanged(SessionEvent event, const PupilStatus& pupil) override;
    void line(const std::string& text);

private:
    std::FILE* out_;
};

} // namespace talora::session
