/*
 * Reads and writes the tab-separated list of what installations put on a drive, and computes the
 * size and SHA-256 kept for each file. InstallRecord::read turns the lines into three vectors, the
 * add methods change those vectors in memory, and write builds the whole text again from them. An
 * addition therefore reaches the disk only through a later write, and adding to an earlier
 * installation's list means reading it first.
 */
#include "install_record.h"

#include "path_escapes.h"

#include "sha256.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <sstream>

namespace talora {
namespace {

// The views point into the caller's line and are good only while it stays unchanged; read drops
// them before its next getline. Empty fields count: "D" followed by a tab gives two fields, the
// second empty.
std::vector<std::string_view> fieldsOf(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const auto tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) {
            return fields;
        }
        line = line.substr(tab + 1);
    }
}

} // namespace

std::optional<hostio::ContentCheck> contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    Sha256 hash;
    std::array<char, 65536> buffer{};
    std::uint64_t size = 0;
    while (in) {
        in.read(buffer.data(), buffer.size());
        // The last block is normally short and ends the stream, so its bytes are counted before
        // the loop tests the stream again.
        const auto n = static_cast<std::size_t>(in.gcount());
        hash.update(std::string_view(buffer.data(), n));
        size += n;
    }
    // Reaching the end also sets the fail bit; only the bad bit tells a real read error from a
    // finished file.
    if (in.bad()) {
        return std::nullopt;
    }
    return hostio::ContentCheck{size, hash.finish()};
}

std::optional<InstallRecord> InstallRecord::read(const std::string& folder) {
    std::ifstream in(folder + "/" + std::string(FileName), std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    InstallRecord record;
    std::string line;
    while (std::getline(in, line)) {
        const auto fields = fieldsOf(line);
        // A line that fits no form is skipped without failing the read. The heading that write
        // puts first has no tab, so it is passed over here.
        if (fields.size() == 4 && fields[0] == "F") {
            const auto digest = digestFromHex(fields[1]);
            std::uint64_t size = 0;
            const auto [end, error] =
                std::from_chars(fields[2].data(), fields[2].data() + fields[2].size(), size);
            const auto path = unescapedPath(fields[3]);
            // The number must fill its whole field: "12x" converts to 12 but stops before the end,
            // and the line is dropped.
            if (digest && error == std::errc() && end == fields[2].data() + fields[2].size() &&
                path) {
                record.files.push_back({*path, {size, *digest}});
            }
        } else if (fields.size() == 2 && (fields[0] == "D" || fields[0] == "M")) {
            if (const auto path = unescapedPath(fields[1])) {
                (fields[0] == "D" ? record.folders : record.menuFiles).push_back(*path);
            }
        }
    }
    return record;
}

bool InstallRecord::write(const std::string& folder) const {
    std::string text = "; TALORA : ce que l'installation a écrit, pour « taloset --uninstall »\n";
    for (const auto& file : files) {
        text += "F\t" + toHex(file.content.sha256) + "\t" + std::to_string(file.content.size) +
                "\t" + escapedPath(file.path) + "\n";
    }
    for (const auto& path : folders) {
        text += "D\t" + escapedPath(path) + "\n";
    }
    for (const auto& path : menuFiles) {
        text += "M\t" + escapedPath(path) + "\n";
    }
    auto pending = hostio::PendingFile::create(folder + "/" + std::string(FileName));
    return pending &&
           pending->write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()) &&
           pending->place() == hostio::PlaceResult::Placed;
}

bool InstallRecord::addFile(const std::string& path) {
    const auto content = contentOf(path);
    if (!content) {
        return false;
    }
    // A path stays listed once, so a file written again by a later installation carries its latest
    // content.
    const auto it = std::find_if(files.begin(), files.end(),
                                 [&](const File& file) { return file.path == path; });
    if (it != files.end()) {
        it->content = *content;
    } else {
        files.push_back({path, *content});
    }
    return true;
}

void InstallRecord::addFolder(const std::string& path) {
    if (std::find(folders.begin(), folders.end(), path) == folders.end()) {
        folders.push_back(path);
    }
}

void InstallRecord::addMenuFile(const std::string& path) {
    if (std::find(menuFiles.begin(), menuFiles.end(), path) == menuFiles.end()) {
        menuFiles.push_back(path);
    }
}

} // namespace talora
