#pragma once
// The line of each drawing call, as the trace printer writes it and the tests'
// recording printer keeps it: the call's name, its numbers, the text last,
// fields separated by one blank, texts in UTF-8 on one line (CR and LF become
// blanks).

#include <initializer_list>
#include <string>
#include <string_view>

namespace talora::trace {

// A text of the trace, from the Windows-1252 bytes the report draws.
std::string text(std::string_view ansiText);

std::string title(std::string_view ansiTitle);
std::string fontName(std::string_view name);
std::string fontSize(int points);
std::string rectangle(int left, int top, int right, int bottom);
std::string textOut(int x, int y, std::string_view ansiText);
std::string moveTo(int x, int y);
std::string lineTo(int x, int y);
inline constexpr std::string_view Begin = "begin";
inline constexpr std::string_view NewPage = "newpage";
inline constexpr std::string_view End = "end";

} // namespace talora::trace
