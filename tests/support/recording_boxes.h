#pragma once
// Message boxes that a test answers: each box is recorded, none blocks.

#include "message_boxes.h"

#include <functional>
#include <vector>

namespace talora::testing {

class RecordingBoxes final : public MessageBoxes {
public:
    void show(const MessageBoxRequest& box) override;

    // Each box as its icon, caption and text; its detail goes to details.
    std::vector<MessageBoxRequest> boxes;
    std::vector<std::string> details;
    // Called for every box after it is recorded (a test may change the world
    // while "the user" reads it, e.g. insert the next diskette).
    std::function<void(const MessageBoxRequest&)> onShow;

    // The texts of the boxes, in order.
    [[nodiscard]] std::vector<std::string> texts() const;
};

} // namespace talora::testing
