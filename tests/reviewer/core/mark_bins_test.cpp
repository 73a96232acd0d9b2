/*
 * Checks how marks are counted into bins of equal width, first with the width and upper edge
 * given, then with a width that proposedMarkBins picks from the highest mark. Both calls give a
 * MarkBins, a width with its counts, where bin i starts at i times the width.
 */
#include "mark_bins.h"

#include <gtest/gtest.h>

using namespace talora;

TEST(MarkBins, EdgesAndOddMarks) {
    using I = std::vector<int>;
    struct Case {
        const char* what;
        std::vector<long double> marks;
        int width, upper;
        MarkBins expected;
    } cases[] = {
        {"a mark on an edge opens the next bin", {2, 4}, 2, 6, {2, I{0, 1, 1}}},
        {"the upper edge goes in the last bin", {6}, 2, 6, {2, I{0, 0, 1}}},
        {"a mark above the upper edge adds bins",
         {23},
         2,
         20,
         {2, I{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}}},
        {"a negative mark counts in the first bin", {-3, 0.5L}, 2, 4, {2, I{2, 0}}},
        {"binned to the cent: 1.996 is 2.00", {1.996L, 1.994L}, 2, 4, {2, I{1, 1}}},
        {"no width is a width of 1", {0.5L}, 0, 2, {1, I{1, 0}}},
        {"no room at all is still one bin", {}, 3, 0, {3, I{0}}},
    };
    // 23 with a width of 2 falls in bin 11 (22 to 24), so the ten bins that reach 20 grow to
    // twelve.
    for (const Case& c : cases) {
        EXPECT_EQ(binMarks(c.marks, c.width, c.upper), c.expected) << c.what;
    }
}

TEST(MarkBins, ProposedMarksWidenWithTheHighest) {
    struct Case {
        const char* what;
        std::vector<long double> marks;
        int width;
        std::size_t bins;
    } cases[] = {
        {"below 20: bins of 1", {0, 19.5L}, 1, 20},         {"20 itself: bins of 2", {20}, 2, 11},
        {"39.99: still bins of 2", {39.99L}, 2, 20},        {"40: bins of 3", {40}, 3, 14},
        {"a negative mark only: one bin of 1", {-2}, 1, 1},
    };
    // The expected widths gain 1 for each full 20 in the highest mark: 40 gives 3, and 40 / 3 puts
    // it in bin 13, hence 14 bins.
    for (const Case& c : cases) {
        const MarkBins got = proposedMarkBins(c.marks);
        EXPECT_EQ(got.width, c.width) << c.what;
        EXPECT_EQ(got.counts.size(), c.bins) << c.what;
        int total = 0;
        for (const int n : got.counts) {
            total += n;
        }
        EXPECT_EQ(total, static_cast<int>(c.marks.size())) << c.what;
        EXPECT_EQ(got.counts.back(), 1) << c.what; // the highest mark ends the bins
    }
}
