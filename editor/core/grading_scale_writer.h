#pragma once
// Writing the grading scale file (*.BAR): its first line in the syntax the
// reader takes, good & forgotten ~ bad # help, e.g. "1&-0.5~-1#-0.5".

#include "grading_scale.h"
#include "real48.h"

#include <optional>
#include <string>
#include <string_view>

namespace talora {

// The shortest decimal text (point, no blanks, an exponent only when the plain
// form would be longer) that the reader turns back into exactly this value.
std::string coefficientText(Real48 value);

// "GOOD&FORGOTTEN~BAD#HELP".
std::string gradingScaleLine(const GradingScale& scale);

// The file's new bytes: the line and CR LF, then whatever followed the first
// line of the previous file (the reader ignores it; nothing is lost).
std::string gradingScaleFileBytes(const GradingScale& scale, std::string_view previous = {});

// The four coefficients in the order of the file's line, separated by
// commas: "1,-0.5,-1,-0.5". nullopt when one is not in the number syntax.
std::optional<GradingScale> scaleFromList(std::string_view list);

} // namespace talora
