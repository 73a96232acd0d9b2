/*
 * Splits each request over two parallel lists, box and detail under the same index, before onShow
 * gets the request whole, detail included.
 */
#include "recording_boxes.h"

namespace talora::testing {

void RecordingBoxes::show(const MessageBoxRequest& box) {
    MessageBoxRequest shown = box;
    details.push_back(std::move(shown.detail));
    shown.detail.clear();
    boxes.push_back(shown);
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
