#pragma once
// The two proposed marks: the results dialog's, from the grading scale, and
// the printed report's, on a fixed 20-point scale.

#include "grading_scale.h"
#include "marking/review_state.h"
#include "real48.h"

#include <string>

namespace talora {

// Sum of coefGood x good, coefBad x bad, coefForgotten x forgotten and
// coefHelp x helpCalls, in that order; each product and addition in extended
// precision, each partial sum rounded to Real48. 0 when good is 0 or the sum
// is negative.
Real48 ComputeProposedMark(const Tally& tally, const GradingScale& scale);

// 20 less w per bad tick, w/2 per forgotten proposal (w = 20 / count) and 0.5
// per help call; 0 when good is 0 or the result is negative.
Real48 ComputeReportMark(int questionCount, const Tally& tally);

// The mark as shown and printed: two decimals, at least five characters.
std::string markText(Real48 mark);

// The texts of the class figures, the same in every front end and in the
// editor's previews.
std::string markCell(Real48 mark);         // "12.50", "7.50" (no padding)
std::string figureCell(long double value); // a mean or median, two decimals
std::string percentCell(double share);     // "63 %"

} // namespace talora
