#pragma once
// Opening the screen. Qt ends the program with English messages and an
// abort (exit status 134) when the display it is given cannot be reached
// (DISPLAY=:99 with no server behind it, a Wayland socket gone, no platform
// plugin). While a ScreenGuard lives, that failure instead writes the
// program's French message on standard error and ends the program with exit
// status 1; Qt's own notes about the platform are kept quiet meanwhile.

#include <QtGlobal>

#include <string>

namespace talora {

class ScreenGuard {
public:
    // program: the name before the message ("taloset"); headlessHint: how
    // to run without a window, one line or more in French.
    ScreenGuard(std::string program, std::string headlessHint);
    ~ScreenGuard();
    ScreenGuard(const ScreenGuard&) = delete;
    ScreenGuard& operator=(const ScreenGuard&) = delete;

    // The message written when the screen cannot be opened.
    [[nodiscard]] static std::string messageFor(const std::string& program,
                                                const std::string& headlessHint);

private:
    QtMessageHandler previous_;
};

// The display the environment names, for messages: "DISPLAY=:99",
// "WAYLAND_DISPLAY=wayland-0", or empty when neither is set.
std::string namedDisplay();

} // namespace talora
