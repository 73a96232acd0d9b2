#pragma once
// The reviewer's reading of the grading scale file, with its messages.

#include "grading_scale.h"
#include "review_state.h"

namespace talora {

// The grading scale beside a questionnaire as its folder spells it:
// "geo.qcm" finds "geo.BAR", "geo.bar" or "Geo.Bar" (the exact spelling
// first, then the first in byte order).
ShortString gradingScaleFileOf(std::string_view questionnairePath);

// Reads the scale; every problem is shown to the user and the default taken.
GradingScale ReadGradingScale(const ShortString& path, const ReviewContext& context);

} // namespace talora
