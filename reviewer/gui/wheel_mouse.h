#pragma once
// Wheel-mouse support of the old desktop, where the system knew no wheel
// message: the driver announced each roll with the registered message
// "MSWHEEL_ROLLMSG". A probe at start-up looks for the driver and registers
// the protocol's messages; the component TIntellimouse, owned by a form,
// hooks the form's window procedure and reports rolls through Onwheel.
// Qt's own wheel events are not touched: widgets keep scrolling as usual.

#include "window_messages.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <stdexcept>

namespace talora {

// What the probe found. Only rollMessage is used afterwards.
struct WheelDriverValues {
    WindowHandle wheelDriverWindow = 0;
    MessageNumber rollMessage = 0;
    MessageNumber supportQueryMessage = 0;
    MessageNumber scrollLinesQueryMessage = 0;
    std::uint16_t wheelSupport = 0;
    std::int16_t scrollLines = 3;
};
WheelDriverValues& wheelDriverValues();

// Looks for the driver's window (class "MouseZ", title "Magellan MSWHEEL"),
// registers the three messages, asks the driver for wheel support and scroll
// lines, stores it all in wheelDriverValues() and returns the driver's window
// (0 when none).
WindowHandle ProbeWheelDriver();

// A form whose window the component can hook: it has a window in the window
// system, made on first request.
class FormWindow {
public:
    FormWindow() = default;
    FormWindow(const FormWindow&) = delete;
    FormWindow& operator=(const FormWindow&) = delete;
    virtual ~FormWindow();

    // The form's window, made when asked for the first time.
    WindowHandle Handle();
    [[nodiscard]] bool HandleAllocated() const { return handle_ != 0; }
    // Sends WM_DESTROY through the window's procedure and forgets the window.
    void DestroyHandle();

protected:
    // What the window is known by, and where its client area starts on screen.
    virtual std::string formClassName() const = 0;
    virtual std::string formTitle() const = 0;
    virtual ScreenPoint formClientOrigin() const = 0;

private:
    WindowHandle handle_ = 0;
};

// The owner of the component is not a form.
class InvalidCast : public std::runtime_error {
public:
    InvalidCast() : std::runtime_error("Transtypage incorrect") {}
};

using TIntelliEvent = std::function<void(QObject* Sender, std::int16_t Mousex, std::int16_t Mousey,
                                         std::int16_t Movement)>;

class TIntellimouse final : public QObject {
    Q_OBJECT
public:
    // The owner becomes the component's parent; it must be a form.
    explicit TIntellimouse(QObject* owner);
    ~TIntellimouse() override;

    // The owner form has been built: hook its window. Throws InvalidCast when
    // the owner is not a form.
    void Loaded();

    TIntelliEvent Onwheel;

    [[nodiscard]] bool hooked() const { return form_ != nullptr; }

private:
    LResult WndProc(WindowHandle window, MessageNumber message, WParam wParam, LParam lParam);

    bool windowDestroyed_ = false;
    FormWindow* form_ = nullptr;
    WindowProc newWndProc_;
    WindowProc oldWndProc_;
};

} // namespace talora
