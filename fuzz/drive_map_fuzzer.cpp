// The drive map variable over any value, and the host path of any DOS path
// on the map it gives, both against the rules written a second time here:
// - the value is entries separated by ";" (empty ones skipped), each
//   "LETTER=FOLDER" with an optional ":TYPE" after the folder (fixed,
//   removable, network, cdrom), the folder absolute, each letter once;
// - "X:" then names separated by "\" or "/": "." stays, ".." goes up but
//   never above the drive's folder; names in UTF-8; a "/" at the end when the
//   path ends with a separator or names the drive's top; a path without a
//   letter is a host path as it stands; a zero byte is refused.
//
// Input: the value, a line feed, then one DOS path a line.
#include "ansi.h"
#include "drive_map.h"
#include "fuzz_support.h"

#include <optional>
#include <vector>

using namespace talora;
using namespace talora::fuzzing;

namespace {

struct Entry {
    char letter;
    std::string folder;
    DriveType type;
};

char upperLetter(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// The entries of a value, or nullopt when the value is refused.
std::optional<std::vector<Entry>> referenceEntries(std::string_view value) {
    std::vector<Entry> out;
    std::size_t start = 0;
    while (start <= value.size()) {
        std::size_t stop = value.find(';', start);
        if (stop == std::string_view::npos) {
            stop = value.size();
        }
        const std::string_view entry = value.substr(start, stop - start);
        start = stop + 1;
        if (entry.empty()) {
            continue;
        }
        if (entry.size() < 2 || entry[1] != '=') {
            return std::nullopt;
        }
        const char letter = upperLetter(entry[0]);
        if (letter < 'A' || letter > 'Z') {
            return std::nullopt;
        }
        std::string folder(entry.substr(2));
        DriveType type = DriveType::Fixed;
        const std::size_t colon = folder.rfind(':');
        if (colon != std::string::npos && folder.find('/', colon) == std::string::npos) {
            const std::string name = folder.substr(colon + 1);
            static const std::pair<const char*, DriveType> types[] = {
                {"fixed", DriveType::Fixed},
                {"removable", DriveType::Removable},
                {"network", DriveType::Network},
                {"cdrom", DriveType::CdRom}};
            bool known = false;
            for (const auto& [text, t] : types) {
                if (name == text) {
                    type = t;
                    known = true;
                }
            }
            if (!known) {
                return std::nullopt;
            }
            folder.resize(colon);
        }
        if (folder.empty() || folder[0] != '/') {
            return std::nullopt;
        }
        for (const auto& e : out) {
            if (e.letter == letter) {
                return std::nullopt;
            }
        }
        while (folder.size() > 1 && folder.back() == '/') {
            folder.pop_back();
        }
        out.push_back({letter, folder, type});
    }
    return out;
}

std::optional<std::string> referenceHostPath(const std::vector<Entry>& entries,
                                             std::string_view dos) {
    if (dos.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    const bool lettered = dos.size() >= 2 && dos[1] == ':' && upperLetter(dos[0]) >= 'A' &&
                          upperLetter(dos[0]) <= 'Z';
    if (!lettered) {
        return ansiToUtf8(dos);
    }
    const Entry* drive = nullptr;
    for (const auto& e : entries) {
        if (e.letter == upperLetter(dos[0])) {
            drive = &e;
        }
    }
    if (drive == nullptr) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    std::string name;
    const std::string_view rest = dos.substr(2);
    for (std::size_t i = 0; i <= rest.size(); ++i) {
        if (i < rest.size() && rest[i] != '\\' && rest[i] != '/') {
            name += rest[i];
            continue;
        }
        if (name == "..") {
            if (names.empty()) {
                return std::nullopt;
            }
            names.pop_back();
        } else if (!name.empty() && name != ".") {
            names.push_back(name);
        }
        name.clear();
    }
    std::string out = drive->folder == "/" ? "" : drive->folder;
    for (const auto& n : names) {
        out += "/" + ansiToUtf8(n);
    }
    const bool separatorAtEnd = !rest.empty() && (rest.back() == '\\' || rest.back() == '/');
    if (names.empty() || separatorAtEnd) {
        out += "/";
    }
    return out;
}

const char* typeName(DriveType type) {
    switch (type) {
    case DriveType::Fixed:
        return "fixed";
    case DriveType::Removable:
        return "removable";
    case DriveType::Network:
        return "network";
    case DriveType::CdRom:
        return "cdrom";
    }
    return "?";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = input.find('\n');
    const std::string_view value = input.substr(0, newline);
    const std::string_view paths =
        newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

    const DriveMapParse parsed = DriveMap::parse(value);
    const auto expected = referenceEntries(value);
    FUZZ_CHECK(parsed.map.has_value() == expected.has_value());
    if (!parsed.map) {
        FUZZ_CHECK(parsed.error.rfind("TALORA_DRIVES : entr\xC3\xA9"
                                      "e \xC2\xAB ",
                                      0) == 0);
        return 0;
    }
    const DriveMap& map = *parsed.map;
    std::string again;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const Entry* e = nullptr;
        for (const auto& entry : *expected) {
            e = entry.letter == letter ? &entry : e;
        }
        const Drive* drive = map.find(letter);
        const Drive* lower = map.find(static_cast<char>(letter + 32));
        FUZZ_CHECK(drive == lower);
        FUZZ_CHECK((drive != nullptr) == (e != nullptr));
        if (drive != nullptr) {
            FUZZ_CHECK(drive->hostFolder == e->folder && drive->type == e->type);
            again += std::string(1, letter) + "=" + drive->hostFolder + ":" +
                     typeName(drive->type) + ";";
        }
    }
    // Written back, the map reads as itself.
    const DriveMapParse reread = DriveMap::parse(again);
    FUZZ_CHECK(reread.map.has_value());
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const Drive* a = map.find(letter);
        const Drive* b = reread.map->find(letter);
        FUZZ_CHECK((a == nullptr) == (b == nullptr));
        FUZZ_CHECK(a == nullptr || (a->hostFolder == b->hostFolder && a->type == b->type));
    }

    std::size_t start = 0;
    for (int n = 0; n < 16 && start <= paths.size(); ++n) {
        std::size_t stop = paths.find('\n', start);
        if (stop == std::string_view::npos) {
            stop = paths.size();
        }
        const std::string_view dos = paths.substr(start, stop - start);
        start = stop + 1;
        const auto host = map.hostPath(dos);
        FUZZ_CHECK(host == referenceHostPath(*expected, dos));
        // A lettered path never leaves its drive's folder.
        if (host && driveLetterOf(dos)) {
            const std::string& top = map.find(*driveLetterOf(dos))->hostFolder;
            FUZZ_CHECK(top == "/" || host->rfind(top + "/", 0) == 0);
            const std::string below = host->substr(top == "/" ? 0 : top.size()) + "/";
            FUZZ_CHECK(below.find("/../") == std::string::npos);
        }
    }
    return 0;
}
