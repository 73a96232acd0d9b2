/*
 * Reads a list of pupil names and sets it against the sheets collected for a class. Names are
 * brought to one code page and trimmed on reading, then compared through foldPupilName on both
 * sides. CallClassRoll drives the whole: it settles on a path, reads the list and calls the roll,
 * and it tells a missing list from an unreadable one.
 */
#include "class_list.h"

#include "ansi.h"
#include "marking/messages.h"
#include "paths.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace talora {
namespace {

// 0xA0 is the no-break space of Windows-1252, so the test fits text already in that code page.
bool isBlank(std::uint8_t c) {
    return c == ' ' || c == '\t' || c == 0xA0;
}

// Whether the bytes are well-formed UTF-8 (the characters themselves need not
// fit the code page).
bool wellFormedUtf8(std::string_view text) {
    char32_t code = 0;
    while (!text.empty()) {
        const std::size_t length = utf8SequenceAt(text, code);
        // A length of 0 marks a sequence that can't be decoded. Empty text passes.
        if (length == 0) {
            return false;
        }
        text.remove_prefix(length);
    }
    return true;
}

std::string trimmed(std::string_view line) {
    std::size_t first = 0;
    std::size_t last = line.size();
    while (first < last && isBlank(static_cast<std::uint8_t>(line[first]))) {
        ++first;
    }
    while (last > first && isBlank(static_cast<std::uint8_t>(line[last - 1]))) {
        --last;
    }
    return std::string(line.substr(first, last - first));
}

} // namespace

std::optional<ClassList> ReadClassList(const std::string& path, std::string* error) {
    auto refuse = [&](std::string why) -> std::optional<ClassList> {
        if (error != nullptr) {
            *error = std::move(why);
        }
        return std::nullopt;
    };
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return refuse("La liste de classe « " + path + " » n'existe pas ou n'est pas un fichier.");
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A failed open sets the fail state without end of file, and is refused here.
    if (!in.good() && !in.eof()) {
        return refuse("La liste de classe « " + path + " » ne peut pas être lue.");
    }
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        // The signature would otherwise become part of the first name, which would then match no
        // sheet.
        bytes.erase(0, 3);
    }
    // Decided once for the whole file: a single malformed sequence makes every line be taken as
    // Windows-1252.
    const bool utf8 = wellFormedUtf8(bytes);
    ClassList list;
    list.path = path;
    std::size_t start = 0;
    // For "A\r\nB" the line ends are found at 1 and 4, and the second line starts at 3. The last
    // line needs no terminator, since the end of the bytes closes it.
    while (start <= bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            end = bytes.size();
        }
        std::string line = bytes.substr(start, end - start);
        // A character the code page cannot hold becomes "?": such a line can
        // still be shown, and matches a sheet written the same way.
        std::string name = trimmed(utf8 ? ansi(line) : line);
        // A line holding just 0x1A is the DOS end-of-file mark, not a name.
        if (!name.empty() && name != "\x1A") {
            list.names.push_back(std::move(name));
        }
        if (end == bytes.size()) {
            break;
        }
        // CR LF is stepped over as one line end; a lone CR or LF takes one byte.
        start = end + (bytes.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return list;
}

std::string classListBeside(std::string_view questionnairePath) {
    const std::string path =
        existingSpelling(std::string(folderPart(questionnairePath)) + std::string(ClassListName));
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec) ? path : std::string();
}

std::string classListBeside(std::string_view questionnairePath, const ClassResults& results) {
    // Without a spelling in the results, the standard one is tried as it stands.
    const std::string path =
        std::string(folderPart(questionnairePath)) +
        (results.classListName.empty() ? std::string(ClassListName) : results.classListName);
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec) ? path : std::string();
}

ClassRoll CallRoll(const ClassList& list, const ClassResults& results) {
    ClassRoll roll;
    roll.listPath = list.path;
    std::set<std::string> onSheets;
    for (const auto& pupil : results.pupils) {
        onSheets.insert(foldPupilName(pupil.sheet.pupilName()));
    }
    std::set<std::string> listed;
    for (const auto& name : list.names) {
        const std::string key = foldPupilName(name);
        // A failed insert means the folded name came earlier in the list, so a repeated absent
        // pupil is reported once.
        if (!listed.insert(key).second) {
            continue;
        }
        if (!onSheets.contains(key)) {
            roll.absent.push_back(name);
        }
    }
    // Runs after the loop above because `listed` must be complete. With the list A, B, A and
    // sheets B and C, A is absent and C unknown.
    for (const auto& pupil : results.pupils) {
        if (!listed.contains(foldPupilName(pupil.sheet.pupilName()))) {
            roll.unknown.push_back(
                {std::string(pupil.answerFile()), std::string(pupil.sheet.pupilName())});
        }
    }
    return roll;
}

RollCall CallClassRoll(const std::string& named, std::string_view questionnairePath,
                       const ClassResults& results, const ReviewContext& context) {
    const std::string path = named.empty() ? classListBeside(questionnairePath, results) : named;
    // No list at all is no failure: the result has neither a roll nor the failed flag.
    if (path.empty()) {
        return {};
    }
    std::string error;
    const auto list = ReadClassList(path, &error);
    if (!list) {
        ShowErrorBox(context, error);
        // The box is shown in both cases, but failed is set only for a list the caller named.
        return {!named.empty(), std::nullopt};
    }
    return {false, CallRoll(*list, results)};
}

} // namespace talora
