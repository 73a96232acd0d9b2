#pragma once
// A fresh folder for one test, removed with everything in it afterwards.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace talora::testing {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    // The folder's path as text, ending in "/".
    [[nodiscard]] std::string prefix() const { return path_.string() + "/"; }
    // Writes bytes to a file below the folder (parents made) and returns its path.
    std::string write(const std::string& name, std::string_view bytes) const;
    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;

private:
    std::filesystem::path path_;
};

// The names of the entries of a folder, hidden ones included, sorted.
std::vector<std::string> namesIn(const std::filesystem::path& folder);

std::vector<std::uint8_t> readBytes(const std::filesystem::path& file);
std::string readText(const std::filesystem::path& file);

// An SZDD compressed file made by hand: the header, then literal-only blocks
// (the real compressor garbles inputs of 1 to 15 bytes).
std::string szddLiterals(std::string_view data);

} // namespace talora::testing
