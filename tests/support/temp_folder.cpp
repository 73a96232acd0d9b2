/*
 * Gives a test its own folder on disk and small helpers to fill it, list it and read it back. The
 * constructor makes the folder, write puts files below it, and the destructor removes the whole
 * tree, so paths taken from it are valid only while the object lives.
 */
#include "temp_folder.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace talora::testing {

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        names.push_back(e.path().filename().string());
    }
    // Directory iteration has no set order; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "talora-test-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so pattern then holds the real folder name.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // The error_code overloads report failures here instead of throwing out of the destructor.
    std::error_code ec;
    // Give back any permission a test took away, so that removal succeeds.
    for (auto it = std::filesystem::recursive_directory_iterator(
             path_, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // This comes before the increment, which opens a folder to step into it and needs its
        // permissions back by then.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

std::string TempFolder::write(const std::string& name, std::string_view bytes) const {
    // The name must be relative: joining an absolute path would drop path_.
    const auto file = path_ / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file.string();
}

std::string TempFolder::write(const std::string& name,
                              const std::vector<std::uint8_t>& bytes) const {
    return write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::vector<std::uint8_t> readBytes(const std::filesystem::path& file) {
    // A file that can't be opened gives an empty vector, not an error.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string readText(const std::filesystem::path& file) {
    const auto bytes = readBytes(file);
    return {bytes.begin(), bytes.end()};
}

std::string szddLiterals(std::string_view data) {
    // Built from a list of characters because a string literal would stop at the final '\0'.
    std::string out = {'S', 'Z', 'D', 'D', '\x88', '\xF0', '\x27', '\x33', 'A', '\0'};
    for (int i = 0; i < 4; ++i) {
        // The uncompressed size follows, low byte first.
        out += static_cast<char>((data.size() >> (8 * i)) & 0xFF);
    }
    for (std::size_t i = 0; i < data.size(); i += 8) {
        const std::size_t n = std::min<std::size_t>(8, data.size() - i);
        // One flag bit per byte that follows, set for a literal. Ten bytes give a block with flag
        // 0xFF and 8 bytes, then one with 0x03 and 2 bytes.
        out += static_cast<char>((1u << n) - 1);
        out += data.substr(i, n);
    }
    return out;
}

} // namespace talora::testing
