#pragma once
// Text of the files (Windows-1252 bytes) and of the cores (UTF-8) as the Qt
// side shows it: one conversion for every window, report and sheet.

#include "ansi.h"

#include <QString>

#include <string_view>

namespace talora {

inline QString fromUtf8(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline QString fromAnsi(std::string_view ansi) {
    return fromUtf8(ansiToUtf8(ansi));
}

} // namespace talora
