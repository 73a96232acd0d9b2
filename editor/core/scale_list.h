#pragma once
// The grading scale as the command line gives it.

#include "grading_scale.h"

#include <optional>
#include <string_view>

namespace talora::editor {

// The four coefficients in the order of the file's line, separated by
// commas: "1,-0.5,-1,-0.5". nullopt when one is not in the number syntax.
std::optional<GradingScale> scaleFromList(std::string_view list);

} // namespace talora::editor
