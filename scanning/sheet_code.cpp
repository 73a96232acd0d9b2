/*
 * Writes the text of a sheet's code and reads it back, and computes the fingerprint that ties a
 * sheet to its questions. codeText() and parseCodeText() must change together: the header, the
 * order of the key letters and the optional fifth line are the same on both sides. The parser is
 * strict and gives up at the first line that does not fit, so a caller never gets a half-filled
 * code. The pupil's name is Windows-1252 in memory and UTF-8 in the text.
 */
#include "sheet_code.h"

#include "ansi.h"
#include "numbers.h"
#include "sha256.h"

#include <vector>

namespace talora::scanning {

namespace {

constexpr std::string_view Header = "TALORA-FEUILLE 1";

// The length goes in before the bytes so that the border between two fields counts: without it,
// "ab" then "c" would hash like "a" then "bc".
void addField(Sha256& hash, std::string_view bytes) {
    const std::uint8_t length = static_cast<std::uint8_t>(bytes.size());
    hash.update(std::span<const std::uint8_t>(&length, 1));
    hash.update(bytes);
}

bool validUtf8(std::string_view text) {
    while (!text.empty()) {
        char32_t code = 0;
        const std::size_t length = utf8SequenceAt(text, code);
        if (length == 0) {
            return false;
        }
        text.remove_prefix(length);
    }
    return true;
}

// The cast matters where char is signed: the bytes of accented UTF-8 letters would be negative and
// pass for control characters.
bool hasControl(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

// The lines are views into the text and live no longer than it does. A final line end adds no
// empty line ("a\n" gives one line), but an empty line in the middle is kept.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return lines;
}

} // namespace

std::string questionsFingerprint(std::span<const QuestionRecord> records) {
    Sha256 hash;
    const std::uint8_t count = static_cast<std::uint8_t>(records.size());
    hash.update(std::span<const std::uint8_t>(&count, 1));
    for (const auto& record : records) {
        addField(hash, record.questionText().view());
        for (int k = 1; k <= ProposalCount; ++k) {
            addField(hash, record.proposalText(k).view());
            const std::uint8_t key = record.isCorrect(k) ? 1 : 0;
            hash.update(std::span<const std::uint8_t>(&key, 1));
        }
    }
    // Sixteen hexadecimal digits are the first 64 bits of the hash; parseCodeText() demands
    // exactly that length.
    return toHex(hash.finish()).substr(0, 16);
}

std::string codeText(const SheetCode& code) {
    std::string text = std::string(Header) + "\nQ " + code.questionnaire + "\nE " +
                       code.fingerprint + "\nN " + integerText(code.sheet);
    if (!code.pupil.empty()) {
        text += "\nP " + ansiToUtf8(code.pupil);
    }
    return text;
}

std::optional<SheetCode> parseCodeText(std::string_view text) {
    // The questionnaire's name is the host's file name, bytes as they are;
    // the pupil's name must be UTF-8 of Windows-1252's characters.
    if (text.size() > MaxCodeLength) {
        return std::nullopt;
    }
    const auto lines = linesOf(text);
    if (lines.size() < 4 || lines.size() > 5 || lines[0] != Header) {
        return std::nullopt;
    }
    const char keys[] = {'Q', 'E', 'N', 'P'};
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // Line i must start with keys[i - 1] and a space, then hold at least one character. The
        // check above allows five lines at most, which keeps the index inside keys.
        if (lines[i].size() < 3 || lines[i][0] != keys[i - 1] || lines[i][1] != ' ' ||
            hasControl(lines[i])) {
            return std::nullopt;
        }
    }
    SheetCode code;
    code.questionnaire = std::string(lines[1].substr(2));
    code.fingerprint = std::string(lines[2].substr(2));
    if (code.fingerprint.size() != 16 ||
        code.fingerprint.find_first_not_of("0123456789abcdef") != std::string::npos) {
        return std::nullopt;
    }
    // Digits alone, as the writer writes them.
    const std::string_view digits = lines[3].substr(2);
    // A sign or a space is refused here, before the number is parsed.
    if (digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    const auto number = parseInteger<int>(digits);
    if (!number.ok() || number.value < 1 || number.value > MaxSheetNumber) {
        return std::nullopt;
    }
    code.sheet = number.value;
    if (lines.size() == 5) {
        if (!validUtf8(lines[4])) {
            return std::nullopt;
        }
        const auto pupil = utf8ToAnsi(lines[4].substr(2));
        // The limit counts Windows-1252 bytes, after the conversion: an "é" takes two bytes in the
        // code's text but one here.
        if (!pupil || pupil->size() > 255) {
            return std::nullopt;
        }
        code.pupil = *pupil;
    }
    return code;
}

} // namespace talora::scanning
