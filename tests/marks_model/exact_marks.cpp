/*
 * Works out both marks and their text in GMP rationals, so that precision is lost only at the
 * roundings written out here. nearestWithBits does the binary rounding, and extended, real48 and
 * real48Read are built on it. scaleOf turns field texts into coefficients through decimalValue and
 * real48Read; proposedMark and reportMark chain rounded steps in a fixed order, and markText turns
 * the result into characters. Scratch integers and the cache of field texts are thread_local, so
 * threads share no changing state.
 */
#include "exact_marks.h"

#include <cctype>
#include <cstdlib>
#include <unordered_map>

namespace talora::model {
namespace {

// 2^n as a rational, n of either sign.
mpq_class powerOfTwo(long n) {
    mpz_class p = 1;
    if (n >= 0) {
        mpz_mul_2exp(p.get_mpz_t(), p.get_mpz_t(), static_cast<mp_bitcnt_t>(n));
        return mpq_class(p);
    }
    // The shift count is unsigned, so a negative n is negated and the power goes into the
    // denominator: n = -3 gives 1/8, already in lowest terms.
    mpz_mul_2exp(p.get_mpz_t(), p.get_mpz_t(), static_cast<mp_bitcnt_t>(-n));
    return mpq_class(mpz_class(1), p);
}

mpz_class powerOfTen(unsigned long n) {
    mpz_class p;
    mpz_ui_pow_ui(p.get_mpz_t(), 10, n);
    return p;
}

// floor(log2(x)) for x > 0.
long floorLog2(const mpq_class& x) {
    // In base 2 the size is the exact bit length, so the first estimate is right or one too high.
    // For 5/3: 3 - 2 = 1, then 5 < 3 * 2 lowers it to 0. For 1/3: 1 - 2 = -1, then 1 * 2 < 3
    // lowers it to -2.
    const long numBits = static_cast<long>(mpz_sizeinbase(x.get_num_mpz_t(), 2));
    const long denBits = static_cast<long>(mpz_sizeinbase(x.get_den_mpz_t(), 2));
    long t = numBits - denBits; // 2^(t-1) < x < 2^(t+1)
    // x < 2^t exactly when num < den * 2^t (or num * 2^-t < den).
    thread_local mpz_class scaled;
    if (t >= 0) {
        mpz_mul_2exp(scaled.get_mpz_t(), x.get_den_mpz_t(), static_cast<mp_bitcnt_t>(t));
        if (cmp(x.get_num(), scaled) < 0) {
            --t;
        }
    } else {
        mpz_mul_2exp(scaled.get_mpz_t(), x.get_num_mpz_t(), static_cast<mp_bitcnt_t>(-t));
        if (cmp(scaled, x.get_den()) < 0) {
            --t;
        }
    }
    return t;
}

// Rounds a non-negative rational to an integer, ties to even.
mpz_class roundHalfEven(const mpq_class& x) {
    mpz_class q;
    // The floor leaves a rest in [0, 1) to compare with one half. 5/2 gives 2 and a tie, and 2 is
    // even, so it stays; 7/2 gives 3 and a tie, and 3 is odd, so it becomes 4.
    mpz_fdiv_q(q.get_mpz_t(), x.get_num_mpz_t(), x.get_den_mpz_t());
    const mpq_class rest = x - mpq_class(q);
    const int c = cmp(rest, mpq_class(1, 2));
    if (c > 0 || (c == 0 && mpz_odd_p(q.get_mpz_t()))) {
        ++q;
    }
    return q;
}

const mpq_class& largestReal48() {
    static const mpq_class v = (powerOfTwo(1) - powerOfTwo(-39)) * powerOfTwo(126);
    return v;
}
const mpq_class& smallestReal48() {
    static const mpq_class v = powerOfTwo(-128);
    return v;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

mpq_class nearestWithBits(const mpq_class& value, int bits) {
    // Zero has no logarithm, so it must leave before floorLog2.
    if (sgn(value) == 0) {
        return 0;
    }
    // |value| = n / d. Scale into [2^(bits-1), 2^bits): q = floor(n 2^s / d),
    // rest r; round q half to even; the result is q / 2^s. The temporaries
    // are kept from call to call (this runs millions of times).
    thread_local mpz_class n, d, q, r;
    mpz_abs(n.get_mpz_t(), value.get_num_mpz_t());
    d = value.get_den();
    // Example with 3 bits: for 1/3, floorLog2 is -2 and the shift is 2 + 2 = 4. 16/3 gives q = 5
    // and r = 1; 2r = 2 is below 3, so the result is 5/16.
    const long shift = bits - 1 - floorLog2(abs(value));
    if (shift >= 0) {
        mpz_mul_2exp(n.get_mpz_t(), n.get_mpz_t(), static_cast<mp_bitcnt_t>(shift));
    } else {
        // A large value is scaled down by enlarging the denominator. Shifting n to the right would
        // drop bits that the tie test needs.
        mpz_mul_2exp(d.get_mpz_t(), d.get_mpz_t(), static_cast<mp_bitcnt_t>(-shift));
    }
    mpz_fdiv_qr(q.get_mpz_t(), r.get_mpz_t(), n.get_mpz_t(), d.get_mpz_t());
    mpz_mul_2exp(r.get_mpz_t(), r.get_mpz_t(), 1); // compare 2r with d
    const int c = cmp(r, d);
    if (c > 0 || (c == 0 && mpz_odd_p(q.get_mpz_t()))) {
        // This may carry q up to 2^bits, as when 7.5 at 3 bits becomes 8. That is still a single
        // significant bit, so no second scaling is needed.
        ++q;
    }
    mpq_class rounded(q);
    if (shift >= 0) {
        mpq_div_2exp(rounded.get_mpq_t(), rounded.get_mpq_t(), static_cast<mp_bitcnt_t>(shift));
    } else {
        mpq_mul_2exp(rounded.get_mpq_t(), rounded.get_mpq_t(), static_cast<mp_bitcnt_t>(-shift));
    }
    // Only the magnitude was rounded, so x and -x give opposite results. The explicit mpq_class is
    // needed because -rounded is a GMP expression type, not the type of the other branch.
    return sgn(value) < 0 ? mpq_class(-rounded) : rounded;
}

mpq_class extended(const mpq_class& value) {
    return nearestWithBits(value, 64);
}

mpq_class real48(const mpq_class& value) {
    // Rounding comes before the range tests: a value slightly above the largest that rounds down
    // to it is accepted, and one slightly under 2^-128 that rounds up to it is not turned into 0.
    const mpq_class r = nearestWithBits(value, 40);
    if (abs(r) > largestReal48()) {
        return sgn(r) < 0 ? mpq_class(-largestReal48()) : largestReal48();
    }
    if (abs(r) < smallestReal48()) {
        return 0;
    }
    return r;
}

std::optional<mpq_class> real48Read(const mpq_class& value) {
    const mpq_class r = nearestWithBits(value, 40);
    if (abs(r) > largestReal48()) {
        return std::nullopt;
    }
    return abs(r) < smallestReal48() ? mpq_class(0) : r;
}

std::optional<mpq_class> decimalValue(std::string_view text) {
    // Whole and fraction digits go into one integer and the point becomes a power of ten.
    // "-1.25e1" gives digits 125, two fraction digits and exponent 1, so 125 / 10^1 = 12.5, then
    // the sign. Blanks are skipped in front only, and tabs are not blanks.
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::string digits;
    long fractionDigits = 0;
    bool any = false;
    while (i < text.size() && isDigit(text[i])) {
        digits += text[i++];
        any = true;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        bool fraction = false;
        while (i < text.size() && isDigit(text[i])) {
            digits += text[i++];
            ++fractionDigits;
            fraction = true;
        }
        // A point needs a digit after it but none before: ".5" is read, "1." is refused.
        if (!fraction) {
            return std::nullopt;
        }
        any = true;
    }
    // Also protects the conversion below, since mpz_class throws on an empty string.
    if (!any) {
        return std::nullopt;
    }
    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            negativeExponent = text[i] == '-';
            ++i;
        }
        bool exponentDigits = false;
        while (i < text.size() && isDigit(text[i])) {
            exponent = exponent * 10 + (text[i++] - '0');
            // Tested at each digit, so a long exponent can neither overflow the long nor ask for
            // an enormous power of ten.
            if (exponent > 100000) {
                return std::nullopt; // the cases never go there
            }
            exponentDigits = true;
        }
        if (!exponentDigits) {
            return std::nullopt;
        }
        exponent = negativeExponent ? -exponent : exponent;
    }
    if (i != text.size()) {
        return std::nullopt;
    }
    mpq_class value{mpz_class(digits, 10)};
    const long power = exponent - fractionDigits;
    if (power >= 0) {
        value *= mpq_class(powerOfTen(static_cast<unsigned long>(power)));
    } else {
        value /= mpq_class(powerOfTen(static_cast<unsigned long>(-power)));
    }
    value.canonicalize();
    return negative ? mpq_class(-value) : value;
}

Scale scaleOf(const std::string (&fields)[4], int* badFields) {
    Scale scale;
    // The fields come as good, forgotten, bad, help, whereas Counts has bad before forgotten.
    // Swapping two entries here would still compile.
    mpq_class* targets[4] = {&scale.good, &scale.forgotten, &scale.bad, &scale.help};
    *badFields = 0;
    // Texts repeat a lot over millions of cases: keep what they gave.
    thread_local std::unordered_map<std::string, std::optional<mpq_class>> known;
    // Emptied before the loop and never inside it, so the iterator in use stays valid.
    if (known.size() > 200000) {
        known.clear();
    }
    for (int i = 0; i < 4; ++i) {
        auto it = known.find(fields[i]);
        if (it == known.end()) {
            const auto exact = decimalValue(fields[i]);
            // Refused texts are stored too, as nullopt, and count as bad again each time they are
            // met.
            it = known.emplace(fields[i], exact ? real48Read(*exact) : std::nullopt).first;
        }
        const auto& read = it->second;
        if (read) {
            *targets[i] = *read;
        } else {
            ++*badFields;
        }
    }
    return scale;
}

mpq_class proposedMark(const Counts& c, const Scale& s) {
    // Without a good answer the mark is 0 whatever the other coefficients are, even positive ones.
    if (c.good == 0) {
        return 0;
    }
    mpq_class mark = real48(extended(s.good * c.good));
    // Product and sum are each rounded to 64 bits and the running mark to 40 before the next term,
    // so the order of the terms can change the last bits. Penalties are negative coefficients that
    // get added: 5 good at 1 and 2 bad at -1 give 3.
    mark = real48(extended(mark + extended(s.bad * c.bad)));
    mark = real48(extended(mark + extended(s.forgotten * c.forgotten)));
    mark = real48(extended(mark + extended(s.help * c.helpCalls)));
    return sgn(mark) < 0 ? mpq_class(0) : mark;
}

mpq_class reportMark(int questionCount, const Counts& c) {
    // questionCount must not be 0. The fraction may not be in lowest terms (20/10), which
    // nearestWithBits tolerates because it only divides and compares.
    const mpq_class w = real48(extended(mpq_class(20, questionCount)));
    mpq_class m = 0;
    if (c.good != 0) {
        // For 16 questions w is 1.25. With 3 bad and 1 forgotten the mark is 20 - 3.75 - 0.625 =
        // 15.625, and each help call then takes half a point.
        const mpq_class lessBad = extended(20 - extended(w * c.bad));
        const mpq_class halfW = extended(mpq_class(1, 2) * w);
        m = real48(extended(lessBad - extended(halfW * c.forgotten)));
    }
    m = real48(extended(m - extended(mpq_class(1, 2) * c.helpCalls)));
    // Cut at 0 only after the last step. With no good answer m starts at 0, so help calls cannot
    // bring a negative mark.
    return sgn(m) < 0 ? mpq_class(0) : m;
}

std::string markText(const mpq_class& mark) {
    const mpq_class magnitude = abs(mark);
    mpz_class hundredths = 0;
    if (sgn(magnitude) != 0) {
        // 10^x <= magnitude < 10^(x+1)
        long x = 0;
        while (magnitude >= mpq_class(powerOfTen(static_cast<unsigned long>(x + 1)))) {
            ++x;
        }
        // Runs only for magnitudes below 1, the loop above only from 10 up. 0.125 ends with x =
        // -1, since 0.1 <= 0.125 < 1.
        while (magnitude < (x >= 0 ? mpq_class(powerOfTen(static_cast<unsigned long>(x)))
                                   : mpq_class(1, powerOfTen(static_cast<unsigned long>(-x))))) {
            --x;
        }
        // 18 significant digits: magnitude * 10^(17 - x), rounded half even.
        const long scale = 17 - x;
        mpq_class scaled = magnitude;
        if (scale >= 0) {
            scaled *= mpq_class(powerOfTen(static_cast<unsigned long>(scale)));
        } else {
            scaled /= mpq_class(powerOfTen(static_cast<unsigned long>(-scale)));
        }
        // The carry may give 19 digits when they are all nines; that is harmless, as only the
        // value is used from here on.
        const mpz_class digits = roundHalfEven(scaled);
        mpq_class decimal(digits);
        if (scale >= 0) {
            decimal /= mpq_class(powerOfTen(static_cast<unsigned long>(scale)));
        } else {
            decimal *= mpq_class(powerOfTen(static_cast<unsigned long>(-scale)));
        }
        decimal.canonicalize();
        // Half up at the second decimal.
        const mpq_class shifted = decimal * 100 + mpq_class(1, 2);
        // 15.625 becomes 1562.5 + 0.5 = 1563, shown as 15.63. The magnitude is what gets rounded,
        // so a negative half moves away from zero: -0.125 gives -0.13.
        mpz_fdiv_q(hundredths.get_mpz_t(), shifted.get_num_mpz_t(), shifted.get_den_mpz_t());
    }
    std::string number = hundredths.get_str();
    // At least three digits are needed to leave one before the point: 13 becomes "013" and then
    // "0.13", and zero gives "0.00".
    if (number.size() < 3) {
        number = std::string(3 - number.size(), '0') + number;
    }
    std::string shown = (sgn(mark) < 0 ? "-" : "") + number.substr(0, number.size() - 2) + "." +
                        number.substr(number.size() - 2);
    if (shown.size() < 5) {
        shown = std::string(5 - shown.size(), ' ') + shown;
    }
    return shown;
}

} // namespace talora::model
