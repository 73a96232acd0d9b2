#pragma once
// The reviewer's reading of the grading scale file, with its messages.

#include "grading_scale.h"
#include "review_state.h"

namespace talora {

// Reads the scale; every problem is shown to the user and the default taken.
GradingScale ReadGradingScale(const ShortString& path, const ReviewContext& context);

} // namespace talora
