/*
 * Pure formatting: numbers() and text() supply the parts, and each builder returns its line
 * without a newline.
 */
#include "trace_lines.h"

#include "ansi.h"
#include "numbers.h"

namespace talora::trace {
namespace {

// Each value brings its own leading blank, so {3, 4} gives " 3 4", appended directly to the word.
std::string numbers(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) {
        out += ' ';
        out += integerText(v);
    }
    return out;
}

} // namespace

std::string text(std::string_view ansiText) {
    std::string out = ansiToUtf8(ansiText);
    // Replaced byte for byte: CR LF leaves two blanks, and UTF-8 multibyte sequences never contain
    // either value.
    for (char& c : out) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return out;
}

std::string title(std::string_view ansiTitle) {
    return "title " + text(ansiTitle);
}

std::string fontName(std::string_view name) {
    return "fontname " + text(name);
}

std::string fontSize(int points) {
    return "fontsize" + numbers({points});
}

std::string rectangle(int left, int top, int right, int bottom) {
    return "rect" + numbers({left, top, right, bottom});
}

std::string textOut(int x, int y, std::string_view ansiText) {
    // The text goes last because it may itself contain blanks.
    return "text" + numbers({x, y}) + ' ' + text(ansiText);
}

std::string moveTo(int x, int y) {
    return "moveto" + numbers({x, y});
}

std::string lineTo(int x, int y) {
    return "lineto" + numbers({x, y});
}

} // namespace talora::trace
