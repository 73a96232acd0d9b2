/*
 * Turns a tally into a mark, from the scale's coefficients or on 20 points, and formats marks,
 * figures and shares as text.
 */
#include "marking/marks.h"

#include "numbers.h"

#include <cmath>

namespace talora {
namespace {
Real48 r48(long double value) {
    return Real48::nearest(value);
}
long double ext(Real48 value) {
    return value.toExtended();
}
} // namespace

Real48 ComputeProposedMark(const Tally& tally, const GradingScale& scale) {
    // Without a good tick the mark is 0, whatever the other coefficients would add.
    if (tally.good == 0) {
        return Real48{};
    }
    Real48 mark = r48(ext(scale.coefGood) * tally.good);
    mark = r48(ext(mark) + ext(scale.coefBad) * tally.bad);
    mark = r48(ext(mark) + ext(scale.coefForgotten) * tally.forgotten);
    mark = r48(ext(mark) + ext(scale.coefHelp) * tally.helpCalls);
    return ext(mark) < 0.0L ? Real48{} : mark;
}

Real48 ComputeReportMark(int questionCount, const Tally& tally) {
    if (questionCount < 1) {
        return Real48{};
    }
    // The weight is itself rounded to Real48 before use. With 8 questions w is 2.5, so one bad and
    // one forgotten leave 20 - 2.5 - 1.25 = 16.25, and one help call 15.75.
    const long double w = ext(r48(20.0L / questionCount));
    Real48 m;
    if (tally.good != 0) {
        const long double sum = (20.0L - w * tally.bad) - 0.5L * w * tally.forgotten;
        m = r48(sum);
    }
    m = r48(ext(m) - 0.5L * tally.helpCalls);
    return ext(m) < 0.0L ? Real48{} : m;
}

std::string markText(Real48 mark) {
    return fixedTwoDecimals(mark, 5);
}

namespace {
std::string withoutPadding(std::string text) {
    // A text of spaces alone becomes empty: npos as the length erases it all.
    text.erase(0, text.find_first_not_of(' '));
    return text;
}
} // namespace

std::string markCell(Real48 mark) {
    return withoutPadding(markText(mark));
}

std::string figureCell(long double value) {
    return withoutPadding(fixedTwoDecimals(value, 0));
}

std::string percentCell(double share) {
    // Halves round away from zero: 0.625 gives "63 %".
    return integerText(std::lround(share * 100)) + " %";
}

} // namespace talora
