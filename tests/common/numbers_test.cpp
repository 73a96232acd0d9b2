/*
 * Checks integers and decimals read from text and written to it: parsing with a status, rounding
 * in a chosen direction, and fixed and scientific output. The last test repeats such conversions,
 * Real48 ones included, under locales with a decimal comma. ProcessLocale changes the locale of
 * the whole process, so its destructor has to put the old one back before another test runs.
 */
#include "numbers.h"
#include "real48.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <string>

using namespace talora;

namespace {

// Switches the whole process to a locale for one test and back.
class ProcessLocale {
public:
    // setlocale returns a pointer into storage that a later call may overwrite, so the name is
    // copied into saved_ before the body switches the locale.
    explicit ProcessLocale(const char* name) : saved_(std::setlocale(LC_ALL, nullptr)) {
        found_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    // Runs also when a failed ASSERT leaves the test early.
    ~ProcessLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
    ProcessLocale(const ProcessLocale&) = delete;
    ProcessLocale& operator=(const ProcessLocale&) = delete;
    [[nodiscard]] bool found() const { return found_; }

private:
    std::string saved_;
    bool found_ = false;
};

constexpr const char* DecimalCommaLocales[] = {"fr_FR.UTF-8", "de_DE.UTF-8"};

} // namespace

TEST(Numbers, IntegerTextsReadWholeOrNotAtAll) {
    struct Case {
        const char* text;
        NumberStatus status;
        std::int32_t value;
    } cases[] = {
        {"0", NumberStatus::Ok, 0},
        {"42", NumberStatus::Ok, 42},
        {"+42", NumberStatus::Ok, 42},
        {"-42", NumberStatus::Ok, -42},
        {"007", NumberStatus::Ok, 7},
        {"2147483647", NumberStatus::Ok, 2147483647},
        {"-2147483648", NumberStatus::Ok, -2147483647 - 1},
        {"2147483648", NumberStatus::OutOfRange, 2147483647},
        {"-99999999999999999999", NumberStatus::OutOfRange, -2147483647 - 1},
        {"", NumberStatus::NotANumber, 0},
        {"+", NumberStatus::NotANumber, 0},
        {"-", NumberStatus::NotANumber, 0},
        {"+-1", NumberStatus::NotANumber, 0},
        {"--1", NumberStatus::NotANumber, 0},
        {" 1", NumberStatus::NotANumber, 0},
        {"1 ", NumberStatus::NotANumber, 0},
        {"1,5", NumberStatus::NotANumber, 0},
        {"1.5", NumberStatus::NotANumber, 0},
        {"0x10", NumberStatus::NotANumber, 0},
        {"99999999999x", NumberStatus::NotANumber, 0},
        {"\xd9\xa3", NumberStatus::NotANumber, 0}, // an Arabic-Indic three
    };
    // OutOfRange carries the nearest limit: 2147483648 gives 2147483647. A stray character
    // outranks the range, so 99999999999x is NotANumber although its digits alone are too large.
    for (const auto& c : cases) {
        const auto parsed = parseInteger<std::int32_t>(c.text);
        EXPECT_EQ(parsed.status, c.status) << '"' << c.text << '"';
        // The value column of the NotANumber rows is not compared.
        if (parsed.status != NumberStatus::NotANumber) {
            EXPECT_EQ(parsed.value, c.value) << '"' << c.text << '"';
        }
    }
    EXPECT_EQ(integerText(-1234567), "-1234567");
    // This is 2^53 + 1, the first whole number a double cannot hold; a detour through double would
    // end in 2.
    EXPECT_EQ(integerText(std::int64_t{9007199254740993}), "9007199254740993");
}

TEST(Numbers, DecimalTextsAndTheirNeighbours) {
    EXPECT_EQ(decimalValue("-0.5"), -0.5L);
    EXPECT_EQ(decimalValue(".125"), 0.125L);
    EXPECT_EQ(decimalValue("1E2"), 100.0L);
    const long double below = decimalValue("0.1", FE_DOWNWARD);
    const long double above = decimalValue("0.1", FE_UPWARD);
    EXPECT_LT(below, above);
    // 0.1 has no exact binary form, so rounding down and up gives two adjacent values. An exact
    // value such as 0.25 comes out the same in each mode.
    EXPECT_EQ(std::nextafter(below, 1.0L), above);
    EXPECT_EQ(std::fegetround(), FE_TONEAREST); // the mode is put back
    EXPECT_EQ(scientificText(12.5L, 17), "1.25000000000000000e+01");
    EXPECT_EQ(fixedText(0.125, 2), "0.12"); // ties to even on the exact value
    EXPECT_EQ(fixedText(-2.0 / 3.0, 3), "-0.667");
    // 1e20 is exact in a double but beyond a 64-bit integer, so its digits cannot come by way of
    // one.
    EXPECT_EQ(fixedText(1e20, 1), "100000000000000000000.0");
}

// The same texts under the locales of a French and a German desktop, which
// write numbers with a decimal comma and group thousands.
TEST(Numbers, TheProcessLocaleChangesNothing) {
    for (const char* name : DecimalCommaLocales) {
        const ProcessLocale locale(name);
        // A failed setlocale leaves the locale as it was, and the checks below would then pass
        // without proving anything; a missing locale therefore fails the test.
        ASSERT_TRUE(locale.found()) << name << " manque : scripts/make-locales la crée";
        EXPECT_EQ(decimalValue("-0.5"), -0.5L) << name;
        EXPECT_EQ(decimalValue(".125"), 0.125L) << name;
        EXPECT_EQ(decimalValue("2.5E-1", FE_UPWARD), 0.25L) << name;
        EXPECT_EQ(scientificText(12.5L, 3), "1.250e+01") << name;
        EXPECT_EQ(fixedText(1234.5, 1), "1234.5") << name;
        EXPECT_EQ(integerText(1234567), "1234567") << name;
        EXPECT_EQ(parseInteger<int>("1234").value, 1234) << name;

        ASSERT_TRUE(Real48::fromDecimal("-0.5")) << name;
        EXPECT_EQ(Real48::fromDecimal("-0.5")->toExtended(), -0.5L) << name;
        EXPECT_EQ(Real48::fromDecimal(".125")->toExtended(), 0.125L) << name;
        EXPECT_EQ(Real48::fromDecimal("1.5E1")->toExtended(), 15.0L) << name;
        EXPECT_EQ(fixedTwoDecimals(12.5L), "12.50") << name;
        // A tie goes away from zero here, while fixedText(0.125, 2) above gives "0.12".
        EXPECT_EQ(fixedTwoDecimals(-0.125L), "-0.13") << name;
        EXPECT_EQ(fixedTwoDecimals(1234.005L, 0), "1234.01") << name;
    }
}
