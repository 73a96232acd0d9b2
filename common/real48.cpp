#include "real48.h"

#include "numbers.h"

#include <cfenv>
#include <cmath>
#include <limits>

namespace talora {
namespace {

constexpr int Bias = 129;
constexpr int FractionBits = 39;
constexpr std::uint64_t ImplicitOne = std::uint64_t{1} << FractionBits;

// Packs a 40-bit significand (implicit one included) and a biased exponent.
Real48 pack(bool negative, std::uint64_t significand, int exponent) {
    std::array<std::uint8_t, 6> b{};
    const std::uint64_t fraction = significand - ImplicitOne;
    b[0] = static_cast<std::uint8_t>(exponent);
    for (int i = 0; i < 4; ++i) {
        b[1 + i] = static_cast<std::uint8_t>(fraction >> (8 * i));
    }
    b[5] = static_cast<std::uint8_t>(((fraction >> 32) & 0x7F) | (negative ? 0x80 : 0));
    return Real48::fromBytes(b);
}

Real48 largest(bool negative) {
    return pack(negative, (ImplicitOne << 1) - 1, 255);
}

// A magnitude given as a 64-bit significand (top bit set) times 2^(e - 64),
// plus a sticky flag for nonzero bits beyond the 64, rounded to the nearest
// 40-bit significand, ties to even. nullopt on overflow.
std::optional<Real48> roundMagnitude(bool negative, std::uint64_t sig64, int e, bool sticky) {
    constexpr int Dropped = 64 - (FractionBits + 1);
    constexpr std::uint64_t Half = std::uint64_t{1} << (Dropped - 1);
    std::uint64_t keep = sig64 >> Dropped;
    const std::uint64_t rest = sig64 & ((std::uint64_t{1} << Dropped) - 1);
    if (rest > Half || (rest == Half && (sticky || (keep & 1) != 0))) {
        ++keep;
    }
    if (keep == (ImplicitOne << 1)) {
        keep >>= 1;
        ++e;
    }
    // value = keep * 2^(e - 40) = (keep / 2^39) * 2^(e - 1)
    const int exponent = e - 1 + Bias;
    if (exponent > 255) {
        return std::nullopt;
    }
    if (exponent < 1) {
        return Real48{};
    }
    return pack(negative, keep, exponent);
}

// Splits a finite nonzero magnitude into a 64-bit significand and exponent.
std::uint64_t significandOf(long double magnitude, int& e) {
    const long double m = std::frexp(magnitude, &e); // magnitude = m * 2^e, m in [0.5, 1)
    return static_cast<std::uint64_t>(std::ldexp(m, 64));
}

// Adds one unit at the last digit of a decimal digit string.
void incrementDigits(std::string& digits) {
    for (auto i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits = "1" + digits;
}

} // namespace

Real48 Real48::fromBytes(std::span<const std::uint8_t, 6> bytes) {
    Real48 r;
    std::copy(bytes.begin(), bytes.end(), r.bytes_.begin());
    return r;
}

long double Real48::toExtended() const {
    if (bytes_[0] == 0) {
        return 0.0L;
    }
    std::uint64_t fraction = bytes_[5] & 0x7F;
    for (int i = 4; i >= 1; --i) {
        fraction = (fraction << 8) | bytes_[static_cast<std::size_t>(i)];
    }
    const long double magnitude = std::ldexp(static_cast<long double>(ImplicitOne + fraction),
                                             bytes_[0] - Bias - FractionBits);
    return (bytes_[5] & 0x80) != 0 ? -magnitude : magnitude;
}

Real48 Real48::nearest(long double value) {
    if (value == 0.0L || std::isnan(value)) {
        return Real48{};
    }
    const bool negative = std::signbit(value);
    if (std::isinf(value)) {
        return largest(negative);
    }
    int e = 0;
    const std::uint64_t sig = significandOf(std::fabs(value), e);
    return roundMagnitude(negative, sig, e, false).value_or(largest(negative));
}

std::optional<Real48> Real48::fromDecimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const std::string_view magnitude = text;
    // The exact value lies between its two neighbours in extended precision;
    // the lower one, with a sticky bit when they differ, decides the rounding
    // to 40 bits exactly (64 bits leave more than two guard bits).
    const long double below = decimalValue(magnitude, FE_DOWNWARD);
    const long double above = decimalValue(magnitude, FE_UPWARD);
    if (std::isinf(above) || std::isnan(above)) {
        return std::nullopt;
    }
    if (above == 0.0L) {
        return Real48{};
    }
    if (below == 0.0L) { // far below the Real48 range
        return Real48{};
    }
    int e = 0;
    const std::uint64_t sig = significandOf(below, e);
    return roundMagnitude(negative, sig, e, below != above);
}

std::string fixedTwoDecimals(long double value, std::size_t width) {
    std::string out;
    if (std::isfinite(value)) {
        // 18 significant digits: d.ddddddddddddddddde[+-]X, first digit at 10^X.
        const std::string text = scientificText(std::fabs(value), 17);
        const std::string digits = text.substr(0, 1) + text.substr(2, 17);
        const int x = parseInteger<int>(std::string_view(text).substr(text.find('e') + 1)).value;
        const bool zero = value == 0.0L;
        // Digits down to 10^-2, indices 0 .. x + 2 of `digits`.
        const int last = x + 2;
        std::string kept;
        if (!zero && last >= 0) {
            for (int i = 0; i <= last; ++i) {
                kept +=
                    i < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(i)] : '0';
            }
        }
        const int third = x + 3;
        if (!zero && third >= 0 && third < static_cast<int>(digits.size()) &&
            digits[static_cast<std::size_t>(third)] >= '5') {
            if (kept.empty()) {
                kept.push_back('0');
            }
            incrementDigits(kept);
        }
        if (kept.size() < 3) {
            kept = std::string(3 - kept.size(), '0') + kept;
        }
        if (std::signbit(value) && !zero) {
            out += '-';
        }
        out.append(kept, 0, kept.size() - 2);
        out.push_back('.');
        out.append(kept, kept.size() - 2, 2);
    } else {
        out = std::isnan(value) ? "NAN" : (value < 0 ? "-INF" : "INF");
    }
    if (out.size() < width) {
        return std::string(width - out.size(), ' ') + out;
    }
    return out;
}

} // namespace talora
