/*
 * Writes a grading scale as text and reads one from a comma-separated list. Each coefficient is
 * printed by trying ever longer forms until one parses back to the same Real48, so the writer
 * relies on parseCoefficient, the parser that scaleFromList uses too. The file's bytes are the new
 * line followed by the rest of the previous file.
 */
#include "grading_scale_writer.h"

#include <charconv>
#include <vector>

namespace talora {

std::string coefficientText(Real48 value) {
    const double d = static_cast<double>(value.toExtended()); // exact: 40 bits
    std::string best;
    // For -0.5 the first round tries "-0", which becomes "0" and fails the check, then "-0.5",
    // which passes. For 10 it tries "10" and "1e+01" and keeps the shorter.
    for (int precision = 1; precision <= 17; ++precision) {
        for (const auto format : {std::chars_format::fixed, std::chars_format::general}) {
            if (format == std::chars_format::fixed && precision > 12) {
                continue;
            }
            char buffer[64];
            const auto [end, ec] =
                std::to_chars(buffer, buffer + sizeof buffer, d, format,
                              format == std::chars_format::fixed ? precision - 1 : precision);
            if (ec != std::errc{}) {
                continue;
            }
            std::string text(buffer, end);
            // Zeros are removed only after a decimal point; those of "100" belong to the number.
            if (format == std::chars_format::fixed && text.find('.') != std::string::npos) {
                while (text.back() == '0') {
                    text.pop_back();
                }
                if (text.back() == '.') {
                    text.pop_back();
                }
            }
            // Comes after the trimming, since "-0.0" has just become "-0".
            if (text == "-0") {
                text = "0";
            }
            const auto back = parseCoefficient(text);
            if (back && *back == value && (best.empty() || text.size() < best.size())) {
                best = text;
            }
        }
        if (!best.empty()) {
            return best;
        }
    }
    return best;
}

std::string gradingScaleLine(const GradingScale& scale) {
    return coefficientText(scale.coefGood) + "&" + coefficientText(scale.coefForgotten) + "~" +
           coefficientText(scale.coefBad) + "#" + coefficientText(scale.coefHelp);
}

std::string gradingScaleFileBytes(const GradingScale& scale, std::string_view previous) {
    std::string bytes = gradingScaleLine(scale) + "\r\n";
    // The old first line ends at its CR LF, CR or LF.
    const auto end = previous.find_first_of("\r\n");
    // Without a line end the previous content is a single line, and it is replaced whole.
    if (end != std::string_view::npos) {
        std::size_t next = end + 1;
        if (previous[end] == '\r' && next < previous.size() && previous[next] == '\n') {
            ++next;
        }
        bytes.append(previous.substr(next));
    }
    return bytes;
}

std::optional<GradingScale> scaleFromList(std::string_view list) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const auto comma = list.find(',', start);
        // Empty parts are kept, so a trailing comma makes a fifth part and the list is refused.
        parts.push_back(list.substr(start, comma == std::string_view::npos ? std::string_view::npos
                                                                           : comma - start));
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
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
    // Filled by position: the members must stay in the order of the list.
    return GradingScale{*values[0], *values[1], *values[2], *values[3]};
}

} // namespace talora
