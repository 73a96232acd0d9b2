// The grading scale: the number syntax of a field, checked against the
// syntax written a second time and its value against the marks' exact model;
// the Real48 conversions and the mark text over any value (the text against
// the exact model); and the reader over any first line, its proposed mark
// against the exact model.
//
// Input: the first byte chooses the part, the rest is its text.
#include "exact_marks.h"
#include "exact_value.h"
#include "fuzz_support.h"
#include "marking/grading_scale_file.h"
#include "marking/marks.h"
#include "marking/messages.h"
#include "real48.h"

#include <cmath>
#include <cstring>

using namespace talora;
using namespace talora::fuzzing;

namespace {

bool digit(char c) {
    return c >= '0' && c <= '9';
}

// blanks* [+-]? (digits (. digits)? | . digits) ([eE] [+-]? digits)?, and
// nothing else; the number itself, without the blanks, in *number.
bool wellFormed(std::string_view field, std::string_view* number) {
    const std::size_t first = field.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return false;
    }
    std::string_view s = field.substr(first);
    *number = s;
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < s.size() && digit(s[i])) {
            ++i;
        }
        return i > from;
    };
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        ++i;
    }
    const bool whole = digits();
    if (i < s.size() && s[i] == '.') {
        ++i;
        if (!digits()) {
            return false;
        }
    } else if (!whole) {
        return false;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            ++i;
        }
        if (!digits()) {
            return false;
        }
    }
    return i == s.size();
}

constexpr long double Largest = 0x1.fffffffffep126L; // (2 - 2^-39) * 2^126
constexpr long double Smallest = 0x1p-128L;

void checkMarkText(long double value) {
    const std::string text = fixedTwoDecimals(value, 5);
    if (!std::isfinite(value)) {
        return;
    }
    if (std::fabs(value) <= Largest) {
        FUZZ_CHECK(text == model::markText(exactValue(value)));
    }
    FUZZ_CHECK(text.size() >= 5);
    const std::size_t start = text.find_first_not_of(' ');
    FUZZ_CHECK(start != std::string::npos);
    std::string_view body(text);
    body.remove_prefix(start);
    if (body.front() == '-') {
        body.remove_prefix(1);
    }
    FUZZ_CHECK(body.size() >= 4 && body[body.size() - 3] == '.');
    for (std::size_t i = 0; i < body.size(); ++i) {
        FUZZ_CHECK(i == body.size() - 3 || digit(body[i]));
    }
    // Within half a hundredth and one part in 10^17 of the value.
    // (18 digits of the largest values read back beyond the range.)
    const long double shown = std::strtold(text.c_str(), nullptr);
    FUZZ_CHECK(std::isinf(shown) || std::fabs(shown - value) <= 0.005L + std::fabs(value) * 1e-16L);
}

void numberSyntax(std::string_view field) {
    std::string_view number;
    const bool good = wellFormed(field, &number);
    const auto parsed = parseCoefficient(field);
    if (!good) {
        FUZZ_CHECK(!parsed);
        return;
    }
    const long double value = std::strtold(std::string(number).c_str(), nullptr);
    const long double magnitude = std::fabs(value);
    if (magnitude <= Largest) {
        FUZZ_CHECK(parsed);
    }
    if (magnitude > Largest * (1 + 0x1p-39L)) {
        FUZZ_CHECK(!parsed);
    }
    // The exact model, where its exponent is small enough to compute.
    const std::size_t e = number.find_first_of("eE");
    const std::string_view exponent =
        e == std::string_view::npos ? std::string_view() : number.substr(e + 1);
    const std::size_t significant = exponent.find_first_not_of("+-0");
    if (significant == std::string_view::npos || exponent.size() - significant <= 3) {
        const auto exact = model::decimalValue(field);
        FUZZ_CHECK(exact.has_value());
        const auto read = model::real48Read(*exact);
        FUZZ_CHECK(read.has_value() == parsed.has_value());
        if (read) {
            FUZZ_CHECK(exactValue(parsed->toExtended()) == *read);
        }
    }
    if (!parsed) {
        return;
    }
    const long double r = parsed->toExtended();
    if (magnitude >= Smallest) {
        FUZZ_CHECK(std::fabs(r - value) <= magnitude * 0x1p-40L * (1 + 0x1p-20L));
    } else {
        FUZZ_CHECK(r == 0.0L || std::fabs(r) == Smallest);
    }
    // Idempotent: a Real48 comes back as itself.
    FUZZ_CHECK(Real48::nearest(r) == *parsed);
    checkMarkText(r);
}

void extendedValue(const std::uint8_t* data, std::size_t size) {
    long double value = 0;
    std::memcpy(&value, data, std::min(size, std::size_t{10}));
    // Only values that arithmetic can give: an encoding the processor does
    // not make (an unnormal) becomes the NaN that any operation turns it into.
    volatile long double one = 1.0L;
    value = value * one;
    const Real48 r = Real48::nearest(value);
    const long double back = r.toExtended();
    FUZZ_CHECK(std::isfinite(back));
    FUZZ_CHECK(Real48::nearest(back) == r);
    FUZZ_CHECK(std::fabs(back) <= Largest);
    if (std::isfinite(value) && std::fabs(value) >= Smallest && std::fabs(value) <= Largest) {
        FUZZ_CHECK(std::fabs(back - value) <= std::fabs(value) * 0x1p-40L);
    }
    checkMarkText(value);
    checkMarkText(back);
}

void scaleFile(std::string_view bytes, std::uint8_t counts) {
    MemoryFileSystem files;
    files.files["/classe/T.BAR"] = std::string(bytes);
    CountingBoxes boxes;
    ReviewContext context{boxes, files, "talovue"};
    const GradingScale scale = ReadGradingScale("/classe/T.BAR", context);
    FUZZ_CHECK(boxes.shown.size() <= 4);
    for (const auto& box : boxes.shown) {
        FUZZ_CHECK(box == text::ScaleFieldBad);
    }
    Tally tally;
    tally.good = static_cast<std::int16_t>(counts % 161);
    tally.bad = static_cast<std::int16_t>((counts * 7) % 161);
    tally.forgotten = static_cast<std::int16_t>((counts * 13) % 161);
    tally.helpCalls = static_cast<std::int16_t>(counts % 21);
    const Real48 mark = ComputeProposedMark(tally, scale);
    FUZZ_CHECK(mark.toExtended() >= 0.0L);
    checkMarkText(mark.toExtended());
    // The same sum, exactly, from the coefficients that were read.
    const model::Scale exact{
        exactValue(scale.coefGood.toExtended()), exactValue(scale.coefForgotten.toExtended()),
        exactValue(scale.coefBad.toExtended()), exactValue(scale.coefHelp.toExtended())};
    const model::Counts exactCounts{tally.good, tally.bad, tally.forgotten, tally.helpCalls};
    FUZZ_CHECK(markText(mark) == model::markText(model::proposedMark(exactCounts, exact)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    switch (data[0] % 3) {
    case 0:
        numberSyntax(text.substr(0, 255));
        break;
    case 1:
        extendedValue(data + 1, size - 1);
        break;
    default:
        scaleFile(text, data[1]);
        break;
    }
    return 0;
}
