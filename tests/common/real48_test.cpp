#include "real48.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace talora;

namespace {
using Bytes = std::array<std::uint8_t, 6>;
}

TEST(Real48, KnownByteForms) {
    struct Case {
        long double value;
        Bytes bytes;
    } cases[] = {
        {1.0L, {0x81, 0, 0, 0, 0, 0}},     {-1.0L, {0x81, 0, 0, 0, 0, 0x80}},
        {0.5L, {0x80, 0, 0, 0, 0, 0}},     {20.0L, {0x85, 0, 0, 0, 0, 0x20}},
        {-0.5L, {0x80, 0, 0, 0, 0, 0x80}}, {0.1L, {0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}},
        {0.0L, {0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Real48::nearest(c.value).bytes(), c.bytes) << static_cast<double>(c.value);
        if (c.value != 0.0L && c.value != 0.1L) {
            EXPECT_EQ(Real48::fromBytes(c.bytes).toExtended(), c.value);
        }
    }
}

TEST(Real48, ExponentZeroIsZeroWhateverTheOtherBytes) {
    const Bytes junk{0, 0xFF, 0x12, 0x34, 0x56, 0xFF};
    EXPECT_EQ(Real48::fromBytes(junk).toExtended(), 0.0L);
    EXPECT_TRUE(Real48::fromBytes(junk).isZero());
}

TEST(Real48, EveryByteFormConvertsBackExactly) {
    // A sweep of byte forms: to extended and back gives the same bytes.
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 20000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        Bytes b{};
        for (int k = 0; k < 6; ++k) {
            b[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(x >> (8 * k));
        }
        if (b[0] == 0) {
            continue;
        }
        EXPECT_EQ(Real48::nearest(Real48::fromBytes(b).toExtended()).bytes(), b);
    }
}

TEST(Real48, RoundsToNearestWithTiesToEven) {
    const long double one = 1.0L;
    const long double ulp = std::ldexp(1.0L, -39);
    struct Case {
        long double in;
        long double out;
    } cases[] = {
        {one + ulp / 2, one},                               // tie, even stays
        {one + 3 * ulp / 2, one + 2 * ulp},                 // tie, odd goes up
        {one + ulp / 2 + std::ldexp(1.0L, -60), one + ulp}, // just above the tie
        {one + ulp / 4, one},
        {2.0L - ulp / 4, 2.0L}, // carry into the exponent
        {-(one + 3 * ulp / 2), -(one + 2 * ulp)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Real48::nearest(c.in).toExtended(), c.out);
    }
}

TEST(Real48, RangeLimits) {
    const long double largest =
        Real48::fromBytes(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}).toExtended();
    EXPECT_NEAR(static_cast<double>(largest), 1.7014118346e38, 1e28);
    EXPECT_EQ(Real48::nearest(1e39L).toExtended(), largest); // saturates
    EXPECT_EQ(Real48::nearest(-1e39L).toExtended(), -largest);
    EXPECT_EQ(Real48::nearest(std::ldexp(1.0L, -128)).bytes()[0], 1); // smallest
    EXPECT_TRUE(Real48::nearest(std::ldexp(1.0L, -129)).isZero());    // below: 0
}

TEST(Real48, DecimalTextGoesToTheNearestReal48WithoutDoubleRounding) {
    // 1 + 2^-40 + 2^-70, written out exactly: a 64-bit intermediate would lose
    // the 2^-70 and then tie to even (1); the nearest Real48 is 1 + 2^-39.
    const auto justAboveTie = Real48::fromDecimal(
        "1.0000000000009094947026199611851693394015683225006796419620513916015625");
    ASSERT_TRUE(justAboveTie);
    EXPECT_EQ(justAboveTie->toExtended(), 1.0L + std::ldexp(1.0L, -39));
    // The exact tie 1 + 2^-40 goes to even.
    EXPECT_EQ(Real48::fromDecimal("1.0000000000009094947017729282379150390625")->toExtended(),
              1.0L);

    struct Case {
        const char* text;
        long double value;
    } cases[] = {
        {"-0.5", -0.5L}, {"+2", 2.0L}, {".5", 0.5L}, {"1E2", 100.0L},
        {"25e-1", 2.5L}, {"0", 0.0L},  {"-0", 0.0L}, {"1e-60", 0.0L},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Real48::fromDecimal(c.text)) << c.text;
        EXPECT_EQ(Real48::fromDecimal(c.text)->toExtended(), c.value) << c.text;
    }
    EXPECT_EQ(Real48::fromDecimal("0.1")->bytes(), (Bytes{0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}));
    EXPECT_FALSE(Real48::fromDecimal("1e39"));
    EXPECT_FALSE(Real48::fromDecimal("1e99999"));
}

TEST(MarkText, TwoDecimalsWidthFiveHalfUpOnEighteenDigits) {
    struct Case {
        const char* decimal; // taken to the nearest Real48 first, as a mark is
        const char* text;
    } cases[] = {
        {"20", "20.00"},
        {"8.5", " 8.50"},
        {"0", " 0.00"},
        {"7.5", " 7.50"},
        {"12", "12.00"},
        {"123.4", "123.40"}, // wider than five, never cut
        {"0.125", " 0.13"},  // exact in binary: a true half rounds up
        {"15.625", "15.63"},
        // Not exact in binary: the nearest Real48 lies below the decimal, and
        // its 18 digits (2.67499999999927240, 1.00499999999919964,
        // 0.284999999999854481) round down.
        {"2.675", " 2.67"},
        {"1.005", " 1.00"},
        {"0.285", " 0.28"},
        {"99.995", "99.99"},
        // ... or above it (5.00000000000255795e-3).
        {"0.005", " 0.01"},
        {"0.0049", " 0.00"},
        {"0.1", " 0.10"},
        {"99.999", "100.00"},
        {"1E15", "1000000000000000.00"},
        // Past 18 significant digits, the expansion goes on with zeros.
        {"1E20", "99999999999948619800.00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fixedTwoDecimals(*Real48::fromDecimal(c.decimal)), c.text) << c.decimal;
    }
    EXPECT_EQ(fixedTwoDecimals(0.004999L), " 0.00");
    EXPECT_EQ(fixedTwoDecimals(-1.5L), "-1.50");
}
