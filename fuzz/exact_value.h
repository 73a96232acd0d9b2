/*
 * Splits the magnitude into a 64-bit integer and a power of two, rebuilds it in GMP without
 * rounding, and restores the sign last.
 */
#pragma once
// The exact rational value of a finite long double, for the marks' model.

#include <gmpxx.h>

#include <cmath>
#include <cstdint>

namespace talora::fuzzing {

inline mpq_class exactValue(long double value) {
    int exponent = 0;
    const long double fraction = std::frexp(std::fabs(value), &exponent); // [0.5, 1)
    // Exact as long as long double has at most 64 significand bits.
    const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
    mpz_class whole = static_cast<unsigned long>(significand >> 32);
    whole <<= 32;
    whole += static_cast<unsigned long>(significand & 0xFFFFFFFFu);
    mpq_class out(whole);
    // For 1.0, whole is 2^63 and the exponent 1 - 64 = -63.
    exponent -= 64;
    if (exponent >= 0) {
        mpq_mul_2exp(out.get_mpq_t(), out.get_mpq_t(), static_cast<mp_bitcnt_t>(exponent));
    } else {
        // The shift count is unsigned, so a negative exponent divides instead.
        mpq_div_2exp(out.get_mpq_t(), out.get_mpq_t(), static_cast<mp_bitcnt_t>(-exponent));
    }
    return value < 0 ? mpq_class(-out) : out;
}

} // namespace talora::fuzzing
