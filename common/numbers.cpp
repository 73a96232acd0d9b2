#include "numbers.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace talora {
namespace {

// The C locale as an object, made once and kept for the program's life (the
// _l functions take it; uselocale is never needed).
locale_t cLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
    return c;
}

// Restores the rounding mode when the conversion is done, whatever happens.
class RoundingMode {
public:
    explicit RoundingMode(int mode) : saved_(std::fegetround()) { std::fesetround(mode); }
    ~RoundingMode() { std::fesetround(saved_); }
    RoundingMode(const RoundingMode&) = delete;
    RoundingMode& operator=(const RoundingMode&) = delete;

private:
    int saved_;
};

} // namespace

long double decimalValue(std::string_view text, int roundingMode) {
    const std::string copy(text); // strtold_l wants a terminated string
    const RoundingMode mode(roundingMode);
    // glibc's strtold honours the current rounding mode, which from_chars
    // does not promise: the mark rules need both neighbours of a decimal.
    return strtold_l(copy.c_str(), nullptr, cLocale());
}

std::string scientificText(long double value, int precision) {
    char buffer[128];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                         std::chars_format::scientific, precision);
    if (ec != std::errc{}) {
        return {};
    }
    return std::string(buffer, end);
}

std::string fixedText(double value, int decimals) {
    // The largest double has 309 digits before the point.
    char buffer[400];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (ec != std::errc{}) {
        return {};
    }
    return std::string(buffer, end);
}

} // namespace talora
