#pragma once
// The reviewer's reading of the grading scale file, with its messages.

#include "grading_scale.h"
#include "marking/review_state.h"

#include <array>
#include <optional>
#include <string_view>

namespace talora {

// The grading scale beside a questionnaire as its folder spells it:
// "geo.qcm" finds "geo.BAR", "geo.bar" or "Geo.Bar" (the exact spelling
// first, then the first in byte order).
ShortString gradingScaleFileOf(std::string_view questionnairePath);

// The first line of a grading scale file as the reviewer takes it: each good
// field's value, the default coefficient for each bad or missing one, and
// which fields were bad. The one reading of the line, for the reviewer and
// the editor alike.
struct ScaleLineReading {
    GradingScale scale;
    std::array<bool, 4> bad{}; // good, forgotten, bad, help, in file order
    [[nodiscard]] bool allGood() const { return bad == std::array<bool, 4>{}; }
};
ScaleLineReading readScaleLine(std::string_view line);

// Reads the scale; every problem is shown to the user and the default taken.
GradingScale ReadGradingScale(const ShortString& path, const ReviewContext& context);

// The same, and whether the file could be opened: false when the scale is
// the default one for want of a file.
struct ScaleReading {
    GradingScale scale;
    bool opened = false;
};
ScaleReading ReadGradingScaleFile(const ShortString& path, const ReviewContext& context);

// The scale without a word to the user, for a text that only adds to what
// the results dialog shows: nullopt when the questionnaire has no scale file
// (or it cannot be opened); a bad field takes its default, as in the dialog.
std::optional<GradingScale> ReadGradingScaleQuietly(std::string_view questionnairePath,
                                                    FileSystem& files);

} // namespace talora
