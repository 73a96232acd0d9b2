#pragma once
// The grading scale file (*.BAR): one line of four numbers,
// good & forgotten ~ bad # help, e.g. "1&0~-1#-0.5" (the default scale).

#include "real48.h"
#include "short_string.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace talora {

struct GradingScale {
    Real48 coefGood = Real48::nearest(1.0L);
    Real48 coefForgotten = Real48::nearest(0.0L);
    Real48 coefBad = Real48::nearest(-1.0L);
    Real48 coefHelp = Real48::nearest(-0.5L);
    friend bool operator==(const GradingScale&, const GradingScale&) = default;
};

// The questionnaire's path without its last three characters, then "BAR".
ShortString gradingScalePath(std::string_view questionnairePath);

// The four fields of the line, in file order, by the positions of the first
// "&", "~" and "#".
std::array<std::string, 4> scaleFields(std::string_view line);

// A field in the number syntax: leading blanks, an optional sign, digits with
// an optional point and fraction digits (digits before the point may be
// missing), an optional exponent; nothing after it. nullopt when bad (also
// when its value lies beyond the Real48 range).
std::optional<Real48> parseCoefficient(std::string_view field);

} // namespace talora
