/*
 * Turns the driver's registered roll message into Onwheel calls by replacing a form's window
 * procedure. ProbeWheelDriver puts the message number in a shared record that WndProc reads at
 * each message, so rolls are recognised only once the probe has run. Loaded saves the form's
 * procedure and installs the hook; messages other than rolls go on to the saved procedure. The
 * destructor puts that procedure back unless the window has already received WM_DESTROY.
 */
#include "wheel_mouse.h"

namespace talora {

WheelDriverValues& wheelDriverValues() {
    static WheelDriverValues values;
    return values;
}

WindowHandle ProbeWheelDriver() {
    WindowSystem& system = windowSystem();
    WheelDriverValues& values = wheelDriverValues();
    const WindowHandle driver = system.findWindow("MouseZ", "Magellan MSWHEEL");
    values.rollMessage = system.registerWindowMessage("MSWHEEL_ROLLMSG");
    values.supportQueryMessage = system.registerWindowMessage("MSH_WHEELSUPPORT_MSG");
    values.scrollLinesQueryMessage = system.registerWindowMessage("MSH_SCROLL_LINES_MSG");
    // A query number of 0 means that its registration failed: nothing is sent, support counts as 0
    // and the scroll lines below as 3.
    values.wheelSupport = values.supportQueryMessage != 0
                              ? static_cast<std::uint16_t>(
                                    system.sendMessage(driver, values.supportQueryMessage, 0, 0))
                              : 0;
    values.scrollLines = values.scrollLinesQueryMessage != 0
                             ? static_cast<std::int16_t>(
                                   system.sendMessage(driver, values.scrollLinesQueryMessage, 0, 0))
                             : 3;
    values.wheelDriverWindow = driver;
    return driver;
}

FormWindow::~FormWindow() {
    DestroyHandle();
}

WindowHandle FormWindow::Handle() {
    if (handle_ == 0) {
        // The form's own procedure has nothing to do with the old messages.
        handle_ = windowSystem().createWindow(
            formClassName(), formTitle(),
            [](WindowHandle, MessageNumber, WParam, LParam) -> LResult { return 0; },
            [this] { return formClientOrigin(); });
    }
    return handle_;
}

void FormWindow::DestroyHandle() {
    if (handle_ != 0) {
        // The handle is zeroed before destroyWindow is entered, so HandleAllocated is already
        // false while WM_DESTROY is handled, and a second call does nothing.
        windowSystem().destroyWindow(std::exchange(handle_, WindowHandle{0}));
    }
}

TIntellimouse::TIntellimouse(QObject* owner) : QObject(owner) {
    setObjectName(QStringLiteral("Intellimouse1"));
}

TIntellimouse::~TIntellimouse() {
    // A form destroys its window before the components it owns: the window
    // procedure is then left alone.
    if (!windowDestroyed_) {
        // HandleAllocated comes first because Handle() would make a window just to unhook it.
        if (form_ && form_->HandleAllocated() && windowSystem().isWindow(form_->Handle())) {
            windowSystem().setWindowProc(form_->Handle(), oldWndProc_);
        }
        newWndProc_ = nullptr;
    }
    form_ = nullptr;
}

void TIntellimouse::Loaded() {
    windowDestroyed_ = false;
    // FormWindow is no QObject, so this casts across: the owner must derive from both.
    auto* form = dynamic_cast<FormWindow*>(parent());
    if (!form) {
        throw InvalidCast();
    }
    form_ = form;
    newWndProc_ = [this](WindowHandle window, MessageNumber message, WParam wParam, LParam lParam) {
        return WndProc(window, message, wParam, lParam);
    };
    const WindowHandle window = form_->Handle();
    // Saved before the hook goes in; in the other order WndProc would find itself as the old
    // procedure and call itself without end.
    oldWndProc_ = windowSystem().getWindowProc(window);
    windowSystem().setWindowProc(window, newWndProc_);
}

LResult TIntellimouse::WndProc(WindowHandle window, MessageNumber message, WParam wParam,
                               LParam lParam) {
    // A failed registration leaves rollMessage 0; message 0 is then no roll.
    const MessageNumber roll = wheelDriverValues().rollMessage;
    if (roll != 0 && message == roll) {
        if (Onwheel) {
            // Each half of lParam is read as signed, so a point left of or above the screen's
            // origin stays negative: 0xFFF6 becomes -10.
            const auto x = static_cast<std::int16_t>(lParam & 0xFFFF);
            const auto y = static_cast<std::int16_t>((lParam >> 16) & 0xFFFF);
            const ScreenPoint client = windowSystem().screenToClient(window, {x, y});
            const auto distance = static_cast<std::int16_t>(wParam);
            // The division drops the remainder toward zero: -240 gives -2, 60 gives 0.
            Onwheel(this, static_cast<std::int16_t>(client.x), static_cast<std::int16_t>(client.y),
                    static_cast<std::int16_t>(distance / 120));
        }
        // A roll ends here even when Onwheel is empty; the form's own procedure does not see it.
        return 0;
    }
    if (message == WM_DESTROY) {
        windowDestroyed_ = true;
    }
    return WindowSystem::callWindowProc(oldWndProc_, window, message, wParam, lParam);
}

} // namespace talora
