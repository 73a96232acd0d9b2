#pragma once
// The grading scale file (*.BAR): one line of four numbers,
// good & forgotten ~ bad # help, e.g. "1&0~-1#-0.5" (the default scale).

#include "atomic_save.h"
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

// The writer.

// The shortest decimal text (point, no blanks, an exponent only when the plain
// form would be longer) that the reader turns back into exactly this value.
std::string coefficientText(Real48 value);

// "GOOD&FORGOTTEN~BAD#HELP".
std::string gradingScaleLine(const GradingScale& scale);

// The file's new bytes: the line and CR LF, then whatever followed the first
// line of the previous file (the reader ignores it; nothing is lost).
std::string gradingScaleFileBytes(const GradingScale& scale, std::string_view previous = {});

// Writes the scale as the grading scale file at path (a host path), whole or
// not at all; the lines after the first of a previous file stay.
SaveOutcome saveGradingScaleFile(const std::string& path, const GradingScale& scale);

} // namespace talora
