#pragma once
// The reviewer's reading of the grading scale file, with its messages.

#include "grading_scale.h"
#include "review_state.h"

#include <optional>
#include <string_view>

namespace talora {

// The grading scale beside a questionnaire as its folder spells it:
// "geo.qcm" finds "geo.BAR", "geo.bar" or "Geo.Bar" (the exact spelling
// first, then the first in byte order).
ShortString gradingScaleFileOf(std::string_view questionnairePath);

// Reads the scale; every problem is shown to the user and the default taken.
GradingScale ReadGradingScale(const ShortString& path, const ReviewContext& context);

// The scale without a word to the user, for a text that only adds to what
// the results dialog shows: nullopt when the questionnaire has no scale file
// (or it cannot be opened); a bad field takes its default, as in the dialog.
std::optional<GradingScale> ReadGradingScaleQuietly(std::string_view questionnairePath,
                                                    FileSystem& files);

} // namespace talora
