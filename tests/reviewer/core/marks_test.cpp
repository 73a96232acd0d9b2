/*
 * Checks the two marks worked out from one Tally: the proposed mark, which multiplies the counts
 * by a GradingScale, and the report mark, which takes penalties off 20. Most cases go through
 * markText, so they pin the rounding to two decimals and the padding to five characters along with
 * the sum. One case compares the Real48 itself, to show the order of the additions.
 */
#include "marking/marks.h"

#include <gtest/gtest.h>

using namespace talora;

namespace {
// The order is good, forgotten, bad, help, unlike tally() below. Each text must be a valid
// decimal, since the parsed result is dereferenced at once.
GradingScale scale(const char* g, const char* f, const char* b, const char* h) {
    return {*Real48::fromDecimal(g), *Real48::fromDecimal(f), *Real48::fromDecimal(b),
            *Real48::fromDecimal(h)};
}
// Takes bad before forgotten, while Tally stores forgotten before bad, so the two are swapped
// here. The casts are needed because braces refuse to narrow an int.
Tally tally(int good, int bad, int forgotten, int help) {
    return {static_cast<std::int16_t>(good), static_cast<std::int16_t>(forgotten),
            static_cast<std::int16_t>(bad), static_cast<std::int16_t>(help)};
}
} // namespace

TEST(ProposedMark, ScaleTimesCounts) {
    const GradingScale standard;
    struct Case {
        const char* what;
        Tally counts;
        GradingScale scale;
        const char* text;
    } cases[] = {
        {"default scale", tally(5, 2, 3, 0), standard, " 3.00"},
        {"help calls cost half a point", tally(5, 2, 3, 3), standard, " 1.50"},
        {"own scale", tally(4, 1, 2, 0), scale("2", "-0.5", "-1", "0"), " 6.00"},
        {"no good answer", tally(0, 0, 5, 0), scale("1", "1", "-1", "0"), " 0.00"},
        {"negative sum", tally(1, 4, 0, 0), standard, " 0.00"},
        {"a third decimal of 5 rounds up", tally(1, 0, 0, 0), scale(".125", "0", "0", "0"),
         " 0.13"},
        {"no upper bound, never cut", tally(160, 0, 0, 0), scale("0.77125", "0", "0", "0"),
         "123.40"},
        // 0.1 x 3 in Real48 steps: 0.1 is not exact, the mark text is.
        {"tenths", tally(3, 0, 0, 0), scale("0.1", "0", "0", "0"), " 0.30"},
        {"each partial sum rounded", tally(7, 3, 0, 0), scale("0.7", "0", "-0.3", "0"), " 4.00"},
    };
    // "Own scale" is 4 x 2 - 2 x 0.5 - 1 x 1 = 6. "No good answer" would earn 5 from its forgotten
    // ones, yet gives 0: without a good answer the scale does not matter.
    for (const auto& c : cases) {
        EXPECT_EQ(markText(ComputeProposedMark(c.counts, c.scale)), c.text) << c.what;
    }
}

TEST(ProposedMark, TermsAreAddedGoodBadForgottenHelp) {
    // Near 2^40 a Real48 holds even numbers only, so each partial sum's
    // rounding shows the order. From 2^40 + 2: + 1 (bad) is a tie that goes to
    // the even 2^40 + 4, then - 1 (forgotten) is a tie that stays there. The
    // file's order (forgotten first) would give 2^40 + 1 -> 2^40, then 2^40.
    const GradingScale s = scale("1099511627778", "-1", "1", "0");
    const Real48 mark = ComputeProposedMark(tally(1, 1, 1, 0), s);
    // Exact arithmetic would give 1099511627778, so this value can only come from rounding after
    // each addition.
    EXPECT_EQ(mark.toExtended(), 1099511627780.0L);
}

TEST(ReportMark, TwentyPointScale) {
    struct Case {
        const char* what;
        int questions;
        Tally counts;
        const char* text;
    } cases[] = {
        {"20 questions, weight 1", 20, tally(1, 2, 3, 0), "16.50"},
        {"10 questions, weight 2", 10, tally(12, 3, 2, 0), "12.00"},
        {"16 questions, weight 1.25", 16, tally(1, 3, 1, 0), "15.63"},
        {"no good tick", 10, tally(0, 0, 0, 0), " 0.00"},
        {"no good tick, help calls", 10, tally(0, 1, 1, 4), " 0.00"},
        {"penalties past 20", 10, tally(3, 9, 4, 0), " 0.00"},
        {"everything right", 7, tally(12, 0, 0, 0), "20.00"},
        {"help calls", 10, tally(5, 0, 0, 3), "18.50"},
        {"3 questions, weight 20/3", 3, tally(2, 1, 0, 0), "13.33"},
        {"3 questions, a forgotten one", 3, tally(2, 0, 1, 0), "16.67"},
        {"one question", 1, tally(1, 0, 1, 0), "10.00"},
    };
    // A question weighs 20 / questions. A bad tick costs one weight, a forgotten one half a weight
    // and a help call a flat 0.5. With 16 questions, 20 - 3 x 1.25 - 0.625 = 15.625, shown as
    // 15.63.
    for (const auto& c : cases) {
        EXPECT_EQ(markText(ComputeReportMark(c.questions, c.counts)), c.text) << c.what;
    }
}
