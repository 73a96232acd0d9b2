/*
 * Splits a list at its commas and takes it as a grading scale when it holds four good
 * coefficients.
 */
#include "scale_list.h"

#include <vector>

namespace talora::editor {

std::optional<GradingScale> scaleFromList(std::string_view list) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const auto comma = list.find(',', start);
        parts.push_back(list.substr(start, comma == std::string_view::npos ? std::string_view::npos
                                                                           : comma - start));
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    // Empty parts are kept, so "1,2,3,4," counts five and is refused, while "1,,2,3" counts four
    // and is left to parseCoefficient.
    if (parts.size() != 4) {
        return std::nullopt;
    }
    std::optional<Real48> values[4];
    for (std::size_t i = 0; i < 4; ++i) {
        values[i] = parseCoefficient(parts[i]);
        if (!values[i]) {
            return std::nullopt;
        }
    }
    return GradingScale{*values[0], *values[1], *values[2], *values[3]};
}

} // namespace talora::editor
