#pragma once
// The DOS text line rules, written a second time over a whole buffer, as the
// measure the line reader is held to:
// - the readable text stops before the first Ctrl-Z (26);
// - a line ends at CR (13), and one LF (10) right after that CR goes with it;
// - a line keeps its first 255 bytes;
// - past the end of the readable text, every line is empty.

#include <string>
#include <string_view>
#include <vector>

namespace talora::fuzzing {

struct ReferenceLine {
    std::string text;      // at most 255 bytes
    std::size_t endOffset; // offset just past the line and its end
};

inline std::vector<ReferenceLine> referenceLines(std::string_view bytes) {
    const std::string_view text = bytes.substr(0, bytes.find('\x1a'));
    std::vector<ReferenceLine> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t cr = text.find('\r', at);
        const std::size_t stop = cr == std::string_view::npos ? text.size() : cr;
        std::string line(text.substr(at, stop - at));
        if (line.size() > 255) {
            line.resize(255);
        }
        at = stop;
        if (at < text.size()) {
            ++at; // the CR
            if (at < text.size() && text[at] == '\n') {
                ++at;
            }
        }
        lines.push_back({std::move(line), at});
    }
    return lines;
}

// Line i (from 0), empty past the end.
inline std::string referenceLine(const std::vector<ReferenceLine>& lines, std::size_t i) {
    return i < lines.size() ? lines[i].text : std::string();
}

} // namespace talora::fuzzing
