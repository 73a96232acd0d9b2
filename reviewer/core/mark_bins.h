#pragma once
// The class's marks counted in bins, as its histograms show them.

#include <vector>

namespace talora {

// Marks counted in bins of one width from 0: bin i holds the marks m with
// i x width <= m < (i + 1) x width; the last bin holds its upper edge too.
// A mark is binned as it is shown, to the cent, so that a mark shown as 4.00
// is never counted below 4.
struct MarkBins {
    int width = 1; // points
    std::vector<int> counts;
    friend bool operator==(const MarkBins&, const MarkBins&) = default;
};

// Bins of the given width over [0, upper] (upper raised to the highest mark
// when one is above it; at least one bin).
MarkBins binMarks(const std::vector<long double>& marks, int width, int upper);
// The proposed marks, which have no fixed maximum: bins of 1 point while the
// highest mark is below 20, of 2 below 40, and so on, as many as hold the
// highest mark below their upper edge (a mark of 8 has the bin [8, 9) to
// itself).
MarkBins proposedMarkBins(const std::vector<long double>& marks);
// The marks on 20 points: ten bins of 2 points.
MarkBins reportMarkBins(const std::vector<long double>& marks);

} // namespace talora
