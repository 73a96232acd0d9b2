/*
 * Turns printer calls into trace lines in calls, so a test can compare what was drawn without a
 * real printer. Drawing calls and newPage go through record, which counts them and decides whether
 * they fail; title, begin and end lines bypass it and leave the count alone. beginDoc and endDoc
 * toggle printing_, so a second begin is refused until the open job has ended.
 */
#include "recording_printer.h"

#include "ansi.h"

namespace talora::testing {

// The count goes up even on a failure and is not reset between jobs. With failAtCall = 2, calls 0
// and 1 succeed, and call 2 and those after it fail.
bool RecordingPrinter::record(std::string line) {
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
    calls.push_back("title " + ansiToUtf8(ansiTitle));
}

bool RecordingPrinter::beginDoc() {
    if (refuseBegin || printing_) {
        calls.push_back("begin refused");
        return false;
    }
    printing_ = true;
    ++jobs;
    calls.push_back("begin");
    return true;
}

bool RecordingPrinter::setFontName(std::string_view name) {
    return record("fontname " + std::string(name));
}
bool RecordingPrinter::setFontSize(int points) {
    return record("fontsize " + std::to_string(points));
}
bool RecordingPrinter::rectangle(int l, int t, int r, int b) {
    return record("rect " + std::to_string(l) + " " + std::to_string(t) + " " + std::to_string(r) +
                  " " + std::to_string(b));
}
bool RecordingPrinter::textOut(int x, int y, std::string_view ansiText) {
    return record("text " + std::to_string(x) + " " + std::to_string(y) + " " +
                  ansiToUtf8(ansiText));
}
bool RecordingPrinter::newPage() {
    return record("newpage");
}
bool RecordingPrinter::moveTo(int x, int y) {
    return record("moveto " + std::to_string(x) + " " + std::to_string(y));
}
bool RecordingPrinter::lineTo(int x, int y) {
    return record("lineto " + std::to_string(x) + " " + std::to_string(y));
}
bool RecordingPrinter::endDoc() {
    printing_ = false;
    ++ended;
    calls.push_back("end");
    return true;
}

std::vector<std::string> RecordingPrinter::texts() const {
    std::vector<std::string> out;
    for (const auto& c : calls) {
        // A failed text starts with "FAILED ", so it is left out here.
        if (c.rfind("text ", 0) == 0) {
            // The search skips x and y: in "text 10 20 Hello" the spaces are at 7 and 10, so the
            // text starts at 11. Later spaces belong to the text and are kept.
            const auto second = c.find(' ', c.find(' ', 5) + 1);
            out.push_back(c.substr(second + 1));
        }
    }
    return out;
}

} // namespace talora::testing
