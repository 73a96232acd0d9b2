/*
 * Converts a grading scale between its four coefficients and the single text line that stores
 * them. For reading, scaleFields cuts the line at its three separators and parseCoefficient checks
 * and converts one field. For writing, coefficientText looks for a short text that
 * parseCoefficient reads back to the same value, so the two must accept the same number forms.
 * saveGradingScaleFile replaces only the first line of an existing file and carries the rest over.
 */
#include "grading_scale.h"

#include "host_io.h"

#include <algorithm>
#include <charconv>

namespace talora {

// The last three characters are replaced, the point staying in place: "TEST.QCM" gives "TEST.BAR".
// A path shorter than three characters gives just "BAR".
ShortString gradingScalePath(std::string_view questionnairePath) {
    const std::size_t keep = questionnairePath.size() >= 3 ? questionnairePath.size() - 3 : 0;
    return ShortString(questionnairePath.substr(0, keep)) + "BAR";
}

namespace {

// Copy(line, start, count) of the old library: positions count from 1.
std::string copyOf(std::string_view line, long start, long count) {
    // Out-of-range requests are clipped rather than refused: a start below 1 becomes 1, a start
    // past the end or a count below 1 gives an empty text, and a long count stops at the end of
    // the line.
    const long n = static_cast<long>(line.size());
    if (start < 1) {
        start = 1;
    }
    if (start > n || count < 1) {
        return {};
    }
    count = std::min(count, n - start + 1);
    return std::string(
        line.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count)));
}

// Counts from 1 to suit copyOf; 0 means the character is absent.
long positionOf(std::string_view line, char c) {
    const auto pos = line.find(c);
    return pos == std::string_view::npos ? 0 : static_cast<long>(pos) + 1;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Skips a run of digits from i; returns how many.
std::size_t skipDigits(std::string_view s, std::size_t& i) {
    const std::size_t start = i;
    while (i < s.size() && isDigit(s[i])) {
        ++i;
    }
    return i - start;
}

} // namespace

std::array<std::string, 4> scaleFields(std::string_view line) {
    // "2&0~-1#0.5" has its separators at 2, 4 and 7, giving "2", "0", "-1" and "0.5". With no
    // separator at all, the first three counts are -1 and give empty fields, while the fourth
    // field is the whole line.
    const long n = static_cast<long>(line.size());
    const long a = positionOf(line, '&');
    const long t = positionOf(line, '~');
    const long h = positionOf(line, '#');
    return {copyOf(line, 1, a - 1), copyOf(line, a + 1, t - a - 1), copyOf(line, t + 1, h - t - 1),
            copyOf(line, h + 1, n - h)};
}

// Leading spaces are skipped but trailing ones are refused, as the scan must reach the end of the
// field. ".5" and "1e3" pass; "5.", an empty field and "1e" do not.
std::optional<Real48> parseCoefficient(std::string_view field) {
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ') {
        ++i;
    }
    const std::size_t start = i;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) {
        ++i;
    }
    const std::size_t whole = skipDigits(field, i);
    std::size_t fraction = 0;
    if (i < field.size() && field[i] == '.') {
        ++i;
        fraction = skipDigits(field, i);
        if (fraction == 0) {
            return std::nullopt; // the point must be followed by fraction digits
        }
    }
    if (whole == 0 && fraction == 0) {
        return std::nullopt;
    }
    if (i < field.size() && (field[i] == 'E' || field[i] == 'e')) {
        ++i;
        if (i < field.size() && (field[i] == '+' || field[i] == '-')) {
            ++i;
        }
        if (skipDigits(field, i) == 0) {
            return std::nullopt;
        }
    }
    if (i != field.size()) {
        return std::nullopt;
    }
    return Real48::fromDecimal(field.substr(start));
}

std::string coefficientText(Real48 value) {
    // Each round tries precision - 1 decimals in fixed form and precision significant digits in
    // general form. The first round with a text that reads back exactly wins, and the shorter of
    // its two texts is kept, fixed on a tie. For 100000 the first round offers "100000" and
    // "1e+05" and returns the latter.
    const double d = static_cast<double>(value.toExtended()); // exact: 40 bits
    std::string best;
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
            // Zeros are stripped only after a decimal point; without this test "100" would shrink
            // to "1".
            if (format == std::chars_format::fixed && text.find('.') != std::string::npos) {
                while (text.back() == '0') {
                    text.pop_back();
                }
                if (text.back() == '.') {
                    text.pop_back();
                }
            }
            // A tiny negative value rounded to no decimals also lands here, but the read-back
            // below rejects "0" for it and the search goes on.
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

// The order and separators must match what scaleFields cuts: good, forgotten, bad, help.
std::string gradingScaleLine(const GradingScale& scale) {
    return coefficientText(scale.coefGood) + "&" + coefficientText(scale.coefForgotten) + "~" +
           coefficientText(scale.coefBad) + "#" + coefficientText(scale.coefHelp);
}

std::string gradingScaleFileBytes(const GradingScale& scale, std::string_view previous) {
    std::string bytes = gradingScaleLine(scale) + "\r\n";
    // The old first line ends at its CR LF, CR or LF.
    const auto end = previous.find_first_of("\r\n");
    // With no line break in the old bytes there is nothing after the first line to keep, so the
    // result is the new line alone.
    if (end != std::string_view::npos) {
        std::size_t next = end + 1;
        // CR LF counts as one line end; stopping after the CR would leave a stray LF at the head
        // of the kept text.
        if (previous[end] == '\r' && next < previous.size() && previous[next] == '\n') {
            ++next;
        }
        bytes.append(previous.substr(next));
    }
    return bytes;
}

SaveOutcome saveGradingScaleFile(const std::string& path, const GradingScale& scale) {
    std::string previous;
    // The old contents are read before the save replaces them. When the file cannot be opened,
    // previous stays empty and only the scale line is written.
    if (const int fd = hostio::openRegularForReading(path); fd >= 0) {
        std::uint8_t chunk[4096];
        ssize_t n = 0;
        while ((n = hostio::readSome(fd, chunk, sizeof chunk)) > 0) {
            previous.append(reinterpret_cast<const char*>(chunk), static_cast<std::size_t>(n));
        }
        int closing = fd;
        hostio::closeOnce(closing);
    }
    return saveFileAtomically(path, gradingScaleFileBytes(scale, previous), true);
}

} // namespace talora
