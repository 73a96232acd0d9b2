#pragma once
// A small window system of our own for the wheel-mouse protocol: named
// messages registered at run time, windows found by class and title, and a
// replaceable window procedure per window. The windows of the reviewer's
// forms register here; a wheel driver would too (none exists on this host
// unless a test registers one). One thread: everything runs on the caller's.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace talora {

using WindowHandle = std::uint16_t; // 0: no window
using MessageNumber = std::uint16_t;
using WParam = std::uint16_t;
using LParam = std::int32_t;
using LResult = std::int32_t;

inline constexpr MessageNumber WM_DESTROY = 0x0002;
// Registered messages take the numbers from here up.
inline constexpr MessageNumber FirstRegisteredMessage = 0xC000;

using WindowProc = std::function<LResult(WindowHandle, MessageNumber, WParam, LParam)>;

struct ScreenPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

class WindowSystem {
public:
    // The same name always gives the same number; 0 for an empty name or when
    // the numbers are used up.
    MessageNumber registerWindowMessage(std::string_view name);

    // A new window; clientOrigin tells where its client area starts on the
    // screen (the origin when not given). 0 when no handle is left.
    WindowHandle createWindow(std::string className, std::string title, WindowProc procedure,
                              std::function<ScreenPoint()> clientOrigin = {});
    // Sends WM_DESTROY through the window's procedure, then forgets the window.
    void destroyWindow(WindowHandle window);

    // The top-level window of that class and title; 0 when there is none.
    [[nodiscard]] WindowHandle findWindow(std::string_view className, std::string_view title) const;
    [[nodiscard]] bool isWindow(WindowHandle window) const;

    // Calls the window's procedure; 0 when the window does not exist.
    LResult sendMessage(WindowHandle window, MessageNumber message, WParam wParam, LParam lParam);

    // The window procedure (GWL_WNDPROC); empty when the window does not exist.
    [[nodiscard]] WindowProc getWindowProc(WindowHandle window) const;
    // Installs a new procedure and returns the previous one.
    WindowProc setWindowProc(WindowHandle window, WindowProc procedure);
    static LResult callWindowProc(const WindowProc& procedure, WindowHandle window,
                                  MessageNumber message, WParam wParam, LParam lParam);

    // A screen point in the window's client coordinates.
    [[nodiscard]] ScreenPoint screenToClient(WindowHandle window, ScreenPoint point) const;

private:
    struct Window {
        std::string className;
        std::string title;
        WindowProc procedure;
        std::function<ScreenPoint()> clientOrigin;
    };
    std::map<std::string, MessageNumber, std::less<>> messages_;
    std::map<WindowHandle, Window> windows_;
    WindowHandle lastHandle_ = 0;
};

// The window system of this process.
WindowSystem& windowSystem();

} // namespace talora
