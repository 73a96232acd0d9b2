/*
 * Writes each box to the stream it was given, flushes once per box and then counts it.
 */
#include "stream_boxes.h"

#include "terminal_text.h"

#include <algorithm>

namespace talora {

void StreamBoxes::show(const MessageBoxRequest& box) {
    std::string text = box.text;
    // Done before escaping, so "a\r\nb" reaches terminalText as "a \nb".
    std::replace(text.begin(), text.end(), '\r', ' ');
    out_ << terminalText(box.caption) << ": " << terminalText(text) << '\n';
    if (!box.detail.empty()) {
        std::string detail = box.detail;
        std::replace(detail.begin(), detail.end(), '\r', ' ');
        out_ << terminalText(detail) << '\n'; // the reason, on a line of its own
    }
    out_ << std::flush;
    ++shown_;
}

} // namespace talora
