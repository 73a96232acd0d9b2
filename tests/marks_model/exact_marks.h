#pragma once
// The two marks computed again with exact rationals (GMP), from the rules
// alone: every rounding the rules name is done on the exact value, nothing
// else is ever rounded.
//
// - Real48: the nearest number with a 40-bit significand, ties to the even
//   significand; a result above the largest Real48, (2 - 2^-39) * 2^126,
//   saturates there in arithmetic and makes a bad field when read; one below
//   the smallest, 2^-128, is 0.
// - An extended step (a product, a sum, a quotient): the nearest number with
//   a 64-bit significand, ties to even.
// - The text: the value's decimal expansion rounded to 18 significant digits
//   (ties to even), then to two decimals with a third decimal of 5 or more
//   rounding up; right-aligned in five characters.

#include <gmpxx.h>

#include <optional>
#include <string>
#include <string_view>

namespace talora::model {

// The value of a coefficient text in the scale's syntax (blanks in front, a
// sign, digits with an optional point and fraction, an optional exponent,
// nothing after), or nullopt when the text is not in it.
std::optional<mpq_class> decimalValue(std::string_view text);

// The nearest value with `bits` significant bits, ties to even.
mpq_class nearestWithBits(const mpq_class& value, int bits);
mpq_class extended(const mpq_class& value); // 64 bits
// The Real48 of a computed value (saturating).
mpq_class real48(const mpq_class& value);
// The Real48 of a value read from a file: nullopt beyond the range.
std::optional<mpq_class> real48Read(const mpq_class& value);

struct Counts {
    int good = 0;
    int bad = 0;
    int forgotten = 0;
    int helpCalls = 0;
};

struct Scale {
    mpq_class good = 1, forgotten = 0, bad = -1, help = mpq_class(-1, 2);
};

// The scale that four field texts give (a bad field keeps its default), and
// how many fields were bad.
Scale scaleOf(const std::string (&fields)[4], int* badFields);

// The results dialog's mark.
mpq_class proposedMark(const Counts& counts, const Scale& scale);
// The printed report's mark on 20 points.
mpq_class reportMark(int questionCount, const Counts& counts);
// The mark as shown.
std::string markText(const mpq_class& mark);

} // namespace talora::model
