#pragma once
// The 6-byte real of the old run-time library, in which coefficients and
// marks are kept:
//   byte 0      exponent, biased by 129; 0 means the value 0
//   bytes 1..5  39-bit fraction, least significant byte first, with an
//               implicit leading 1; the top bit of byte 5 is the sign
// value = (-1)^sign * (1 + fraction / 2^39) * 2^(exponent - 129)
// Arithmetic is done in 80-bit extended precision (long double on x86-64)
// and rounded to Real48 where the mark rules say so.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace talora {

class Real48 {
public:
    Real48() = default; // the value 0

    static Real48 fromBytes(std::span<const std::uint8_t, 6> bytes);
    // The nearest Real48 (ties to the even fraction). A magnitude above the
    // largest Real48 gives the largest Real48 of that sign; one below the
    // smallest gives 0.
    static Real48 nearest(long double value);
    // The Real48 nearest to the exact decimal value of text, which is a
    // number in the form [+-]digits[.digits][(E|e)[+-]digits] (the caller has
    // checked the syntax). nullopt when the value lies beyond the Real48 range.
    static std::optional<Real48> fromDecimal(std::string_view text);

    [[nodiscard]] std::array<std::uint8_t, 6> bytes() const { return bytes_; }
    // Exact: every Real48 is a long double.
    [[nodiscard]] long double toExtended() const;
    [[nodiscard]] bool isZero() const { return bytes_[0] == 0; }

    friend bool operator==(const Real48&, const Real48&) = default;

private:
    std::array<std::uint8_t, 6> bytes_{};
};

// The old library's fixed-point text of a value with two decimals, right-
// aligned in a field of at least `width` characters, padded with blanks on the
// left and never cut. The value is first written with 18 significant digits;
// a third decimal of 5 or more then rounds the second decimal up.
std::string fixedTwoDecimals(long double value, std::size_t width = 5);
inline std::string fixedTwoDecimals(Real48 value, std::size_t width = 5) {
    return fixedTwoDecimals(value.toExtended(), width);
}

} // namespace talora
