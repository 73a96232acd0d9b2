/*
 * Counts marks into equal bins, working in whole cents so that a binary fraction cannot push a
 * mark across an edge. The two wrappers only choose the width and the range.
 */
#include "mark_bins.h"

#include <algorithm>
#include <cmath>

namespace talora {
namespace {

long long cents(long double mark) {
    return std::llround(mark * 100);
}

} // namespace

MarkBins binMarks(const std::vector<long double>& marks, int width, int upper) {
    const long long binCents = std::max(width, 1) * 100LL;
    long long top = std::max(upper, 0) * 100LL;
    for (const long double m : marks) {
        top = std::max(top, cents(m));
    }
    // Rounds up, so a partly used bin still counts: 2000 cents in bins of 200 give 10, 2001 give
    // 11.
    const long long count = std::max(1LL, (top + binCents - 1) / binCents);
    MarkBins bins;
    bins.width = std::max(width, 1);
    bins.counts.assign(static_cast<std::size_t>(count), 0);
    for (const long double m : marks) {
        // Negative marks go to the first bin. With ten bins of 2 points, a mark of 20.00 computes
        // index 10 and is brought back to 9.
        const long long i = std::clamp(std::max(cents(m), 0LL) / binCents, 0LL, count - 1);
        ++bins.counts[static_cast<std::size_t>(i)];
    }
    return bins;
}

MarkBins proposedMarkBins(const std::vector<long double>& marks) {
    long long highest = 0;
    for (const long double m : marks) {
        highest = std::max(highest, cents(m));
    }
    // A highest mark of 25.00 gives width 2500 / 2000 + 1 = 2, then 2500 / 200 + 1 = 13 bins, up
    // to 26.
    const int width = static_cast<int>(highest / 2000) + 1;
    const int bins = static_cast<int>(highest / (width * 100LL)) + 1;
    return binMarks(marks, width, bins * width);
}

MarkBins reportMarkBins(const std::vector<long double>& marks) {
    return binMarks(marks, 2, 20);
}

} // namespace talora
