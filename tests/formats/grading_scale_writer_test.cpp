// The grading scale line as the reviewer's own reader reads it back.
#include "grading_scale.h"

#include <gtest/gtest.h>

#include <random>

using namespace talora;

namespace {
// Rounds to the closest Real48, so expected values such as -0.25 or 1e-6 carry the same rounding
// as the values under test.
Real48 r(long double v) {
    return Real48::nearest(v);
}
} // namespace

TEST(GradingScaleWriter, LineInTheReadersSyntax) {
    struct Case {
        GradingScale scale;
        const char* line;
    } cases[] = {
        {GradingScale{}, "1&0~-1#-0.5"},
        {{r(1), r(-0.5L), r(-1), r(-0.5L)}, "1&-0.5~-1#-0.5"},
        {{r(2.5L), r(0), r(-0.25L), r(0)}, "2.5&0~-0.25#0"},
        {{r(1e-6L), r(1e20L), r(0.125L), r(-3)}, "1e-06&1e+20~0.125#-3"},
    };
    // The line holds good, forgotten, bad and help in that order, split by &, ~ and #. Comparing
    // the text alone would miss a swap made by the reader, so each field is parsed again and
    // matched to its own coefficient.
    for (const auto& c : cases) {
        EXPECT_EQ(gradingScaleLine(c.scale), c.line);
        // The reviewer reads the very values back.
        const auto fields = scaleFields(c.line);
        EXPECT_EQ(*parseCoefficient(fields[0]), c.scale.coefGood) << c.line;
        EXPECT_EQ(*parseCoefficient(fields[1]), c.scale.coefForgotten) << c.line;
        EXPECT_EQ(*parseCoefficient(fields[2]), c.scale.coefBad) << c.line;
        EXPECT_EQ(*parseCoefficient(fields[3]), c.scale.coefHelp) << c.line;
    }
}

TEST(GradingScaleWriter, EveryValueComesBackExactly) {
    // A fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937_64 random(15);
    std::uniform_real_distribution<double> mantissa(-10, 10);
    std::uniform_int_distribution<int> exponent(-30, 30);
    for (int i = 0; i < 20000; ++i) {
        // The product is formed in long double and rounded to Real48 once. Its size stays within
        // 10 times 1e30.
        const Real48 value = r(static_cast<long double>(mantissa(random)) *
                               std::pow(10.0L, static_cast<long double>(exponent(random))));
        const std::string text = coefficientText(value);
        ASSERT_EQ(parseCoefficient(text), value) << text;
        // A separator inside a number would make the reader split the line in the wrong place.
        ASSERT_EQ(text.find_first_of(" ,&~#"), std::string::npos) << text;
    }
}

TEST(GradingScaleWriter, LinesAfterTheFirstAreKept) {
    const GradingScale scale{r(2), r(0), r(-1), r(0)};
    EXPECT_EQ(gradingScaleFileBytes(scale), "2&0~-1#0\r\n");
    EXPECT_EQ(gradingScaleFileBytes(scale, "1&0~-1#-0.5\r\nnote du prof\r\n"),
              "2&0~-1#0\r\nnote du prof\r\n");
    // With no line break in the old content, the whole of it counts as the first line and is
    // replaced, leaving nothing to keep.
    EXPECT_EQ(gradingScaleFileBytes(scale, "1&0~-1#-0.5"), "2&0~-1#0\r\n");
}
