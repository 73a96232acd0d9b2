/*
 * Keeps two tables, message names to numbers and handles to windows, and delivers messages by
 * calling the procedure stored for a window. A caller creates a window, finds it by class and
 * title, and sends it numbers obtained by registering a name. Procedures run directly inside
 * sendMessage and may call back into the same object, so no method relies on a table entry after
 * such a call. Unknown handles are answered with a neutral value, not an error.
 */
#include "window_messages.h"

#include <limits>
#include <utility>

namespace talora {

MessageNumber WindowSystem::registerWindowMessage(std::string_view name) {
    if (name.empty()) {
        return 0;
    }
    if (const auto found = messages_.find(name); found != messages_.end()) {
        return found->second;
    }
    // Entries are never removed from messages_, so its size yields an unused number: the first
    // name gets 0xC000, the second 0xC001. The sum is kept in a wider type so that passing 0xFFFF
    // is noticed before the cast; after 16384 names new ones get 0, while known ones are still
    // found above.
    const std::size_t next = FirstRegisteredMessage + messages_.size();
    if (next > std::numeric_limits<MessageNumber>::max()) {
        return 0;
    }
    const auto number = static_cast<MessageNumber>(next);
    messages_.emplace(std::string(name), number);
    return number;
}

WindowHandle WindowSystem::createWindow(std::string className, std::string title,
                                        WindowProc procedure,
                                        std::function<ScreenPoint()> clientOrigin) {
    // The next free handle after the last one given, never 0.
    for (std::size_t tries = 0; tries < std::numeric_limits<WindowHandle>::max(); ++tries) {
        // Counting on from the last handle delays the reuse of a destroyed window's number, so a
        // stale handle is less likely to reach a new window. After 65535 the count wraps to 0,
        // which is skipped.
        lastHandle_ = static_cast<WindowHandle>(lastHandle_ + 1);
        if (lastHandle_ != 0 && !windows_.contains(lastHandle_)) {
            windows_.emplace(lastHandle_, Window{std::move(className), std::move(title),
                                                 std::move(procedure), std::move(clientOrigin)});
            return lastHandle_;
        }
    }
    return 0;
}

void WindowSystem::destroyWindow(WindowHandle window) {
    if (!isWindow(window)) {
        return;
    }
    // Sent while the window is still in the table, so its procedure can still use the handle. The
    // erase goes by handle, not by an iterator, because the procedure may have changed the table.
    sendMessage(window, WM_DESTROY, 0, 0);
    windows_.erase(window);
}

WindowHandle WindowSystem::findWindow(std::string_view className, std::string_view title) const {
    // The map is ordered by handle, so among windows with equal class and title the lowest handle
    // wins.
    for (const auto& [handle, window] : windows_) {
        if (window.className == className && window.title == title) {
            return handle;
        }
    }
    return 0;
}

bool WindowSystem::isWindow(WindowHandle window) const {
    return window != 0 && windows_.contains(window);
}

LResult WindowSystem::sendMessage(WindowHandle window, MessageNumber message, WParam wParam,
                                  LParam lParam) {
    const auto found = windows_.find(window);
    if (found == windows_.end()) {
        return 0;
    }
    // A copy: the procedure may replace itself or destroy its window meanwhile.
    const WindowProc procedure = found->second.procedure;
    return callWindowProc(procedure, window, message, wParam, lParam);
}

WindowProc WindowSystem::getWindowProc(WindowHandle window) const {
    const auto found = windows_.find(window);
    return found == windows_.end() ? WindowProc() : found->second.procedure;
}

WindowProc WindowSystem::setWindowProc(WindowHandle window, WindowProc procedure) {
    const auto found = windows_.find(window);
    if (found == windows_.end()) {
        return {};
    }
    // The caller can keep the returned procedure and pass messages on to it through
    // callWindowProc.
    return std::exchange(found->second.procedure, std::move(procedure));
}

LResult WindowSystem::callWindowProc(const WindowProc& procedure, WindowHandle window,
                                     MessageNumber message, WParam wParam, LParam lParam) {
    // Calling an empty std::function would throw, so a window without a procedure answers 0.
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}

ScreenPoint WindowSystem::screenToClient(WindowHandle window, ScreenPoint point) const {
    const auto found = windows_.find(window);
    if (found == windows_.end() || !found->second.clientOrigin) {
        return point;
    }
    // Asked anew for each conversion, so a moved window is followed. With the origin at (100, 40),
    // the point (150, 90) becomes (50, 50).
    const ScreenPoint origin = found->second.clientOrigin();
    return {point.x - origin.x, point.y - origin.y};
}

WindowSystem& windowSystem() {
    // Built on the first call and shared by all callers, so handles and message numbers agree
    // across the process.
    static WindowSystem system;
    return system;
}

} // namespace talora
