#pragma once
// Message boxes of the headless front ends: one "Caption: text" line each on
// an output stream (standard error); a CR inside a text becomes a blank, other
// control characters are shown escaped (terminal_text.h). A box's detail (a
// printer's reason) follows on a line of its own.

#include "message_boxes.h"

#include <ostream>

namespace talora {

class StreamBoxes final : public MessageBoxes {
public:
    explicit StreamBoxes(std::ostream& out) : out_(out) {}
    void show(const MessageBoxRequest& box) override;
    [[nodiscard]] int shown() const { return shown_; }

private:
    std::ostream& out_;
    int shown_ = 0;
};

} // namespace talora
