/*
 * Writes message boxes to a stream as "caption: text", flushed at once, and counts them.
 */
#include "stream_boxes.h"

#include "terminal_text.h"

#include <algorithm>

namespace talora {

void StreamBoxes::show(const MessageBoxRequest& box) {
    std::string text = box.text;
    // A carriage return would send the cursor back over text already written.
    std::replace(text.begin(), text.end(), '\r', ' ');
    out_ << terminalText(box.caption) << ": " << terminalText(text) << '\n' << std::flush;
    ++shown_;
}

} // namespace talora
