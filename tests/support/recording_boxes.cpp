#include "recording_boxes.h"

namespace talora::testing {

void RecordingBoxes::show(const MessageBoxRequest& box) {
    boxes.push_back(box);
    if (onShow) {
        onShow(box);
    }
}

std::vector<std::string> RecordingBoxes::texts() const {
    std::vector<std::string> out;
    for (const auto& b : boxes) {
        out.push_back(b.text);
    }
    return out;
}

} // namespace talora::testing
