#pragma once
// Every modal box of both programs goes through this interface, so that the
// windows, the headless front ends and the tests each answer them their way.
// Captions and texts are UTF-8.

#include <string>
#include <string_view>

namespace talora {

enum class BoxIcon { None, Error, Information, Stop };

struct MessageBoxRequest {
    BoxIcon icon = BoxIcon::None;
    std::string caption;
    std::string text;
    // More about the message, for a person who wants to act on it (the
    // reason of a failure); shown on demand in a window, as a second line
    // on a terminal. Empty for most boxes.
    std::string detail;
    friend bool operator==(const MessageBoxRequest&, const MessageBoxRequest&) = default;
};

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Shows the box and returns when its single OK button is pressed.
    virtual void show(const MessageBoxRequest& box) = 0;
};

} // namespace talora
