/*
 * Turns printer calls into lines appended to calls, for tests to compare or search. Drawing calls
 * go through record(), which numbers them and may make them fail; the title, beginDoc and endDoc
 * add their lines directly, so they neither count nor fail at failAtCall.
 */
#include "recording_printer.h"

#include "trace_lines.h"

namespace talora::testing {

bool RecordingPrinter::record(std::string line) {
    // With failAtCall 2, calls 0 and 1 succeed, and call 2 and all later ones fail, as the counter
    // is never reset.
    const bool fails = failAtCall >= 0 && drawingCalls_ >= failAtCall;
    ++drawingCalls_;
    if (fails) {
        calls.push_back("FAILED " + line);
        return false;
    }
    calls.push_back(std::move(line));
    return true;
}

void RecordingPrinter::setTitle(std::string_view ansiTitle) {
    calls.push_back(trace::title(ansiTitle));
}

bool RecordingPrinter::beginDoc() {
    if (refuseBegin || printing_) {
        calls.push_back("begin refused");
        return false;
    }
    printing_ = true;
    ++jobs;
    calls.push_back(std::string(trace::Begin));
    return true;
}

bool RecordingPrinter::setFontName(std::string_view name) {
    return record(trace::fontName(name));
}
bool RecordingPrinter::setFontSize(int points) {
    return record(trace::fontSize(points));
}
bool RecordingPrinter::rectangle(int l, int t, int r, int b) {
    return record(trace::rectangle(l, t, r, b));
}
bool RecordingPrinter::textOut(int x, int y, std::string_view ansiText) {
    return record(trace::textOut(x, y, ansiText));
}
bool RecordingPrinter::newPage() {
    return record(std::string(trace::NewPage));
}
bool RecordingPrinter::moveTo(int x, int y) {
    return record(trace::moveTo(x, y));
}
bool RecordingPrinter::lineTo(int x, int y) {
    return record(trace::lineTo(x, y));
}
bool RecordingPrinter::endDoc() {
    printing_ = false;
    ++ended;
    calls.push_back(std::string(trace::End));
    return true;
}

std::vector<std::string> RecordingPrinter::texts() const {
    std::vector<std::string> out;
    for (const auto& c : calls) {
        if (c.rfind("text ", 0) == 0) {
            // In "text 10 20 Un mot" the search from 5 finds the blank after 10, the next one the
            // blank after 20, and "Un mot" is left whole.
            const auto second = c.find(' ', c.find(' ', 5) + 1);
            out.push_back(c.substr(second + 1));
        }
    }
    return out;
}

} // namespace talora::testing
