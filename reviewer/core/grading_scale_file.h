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

// The same, and whether the file could be opened: false when the scale is
// the default one for want of a file.
struct ScaleReading {
    GradingScale scale;
    bool opened = false;
};
ScaleReading ReadGradingScaleFile(const ShortString& path, const ReviewContext& context);

} // namespace talora
