#pragma once
// Locale-free numbers: every conversion between text and number in the
// product goes through here. Qt's application object sets the process locale
// from the environment, and a French or German desktop writes "0,5": strtod,
// atoi, printf("%f"), std::stod and friends would then read "-0.5" as 0
// without a word. Nothing here looks at the process locale.
//
// On the Qt side, QString::number, QString::arg (without %L), QString::toInt
// and QString::toDouble are locale-free too; QLocale() and %L follow the
// French default locale the windows set, so they never touch marks or data.

#include <cfenv>
#include <charconv>
#include <concepts>
#include <limits>
#include <string>
#include <string_view>

namespace talora {

enum class NumberStatus { Ok, NotANumber, OutOfRange };

template <class T> struct ParsedNumber {
    T value{};
    NumberStatus status = NumberStatus::NotANumber;
    [[nodiscard]] bool ok() const { return status == NumberStatus::Ok; }
    explicit operator bool() const { return ok(); }
};

// A whole integer text: an optional "+" or "-", then one or more ASCII
// digits, nothing else (no blank). OutOfRange when the digits are right but
// the value does not fit T (value is then T's nearest bound).
template <std::integral T> ParsedNumber<T> parseInteger(std::string_view text) {
    ParsedNumber<T> result;
    std::string_view digits = text;
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') {
        return result; // from_chars would take a second sign or nothing
    }
    // from_chars reads the sign itself: give it the "-" back.
    const char* first = negative ? digits.data() - 1 : digits.data();
    const char* last = digits.data() + digits.size();
    const auto [end, ec] = std::from_chars(first, last, result.value);
    if (ec == std::errc::result_out_of_range) {
        bool allDigits = true;
        for (const char c : digits) {
            allDigits = allDigits && c >= '0' && c <= '9';
        }
        if (!allDigits) {
            return {};
        }
        result.value = negative ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
        result.status = NumberStatus::OutOfRange;
        return result;
    }
    if (ec != std::errc{} || end != last) {
        return {};
    }
    result.status = NumberStatus::Ok;
    return result;
}

// The decimal text of an integer: "-" then digits, no grouping.
template <std::integral T> std::string integerText(T value) {
    char buffer[24];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
}

// The value of a decimal text in the form [+-]digits[.digits][(E|e)[+-]digits]
// (the caller has checked the syntax), correctly rounded to long double in the
// given rounding mode (FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO),
// with a "." as the decimal point whatever the locale. Overflow gives an
// infinity of the sign, underflow 0 or the smallest value the mode allows.
long double decimalValue(std::string_view text, int roundingMode = FE_TONEAREST);

// printf's "%.<precision>Le" in the C locale: d.ddd…e±XX, correctly rounded
// (nearest, ties to even), "inf" / "nan" for the others.
std::string scientificText(long double value, int precision);

// printf's "%.<decimals>f" in the C locale, correctly rounded (nearest, ties
// to even on the exact binary value).
std::string fixedText(double value, int decimals);

} // namespace talora
