#pragma once
// Line-by-line reading of an 8-bit text file, with the rules of the old
// run-time library that every stored text file relies on:
// - a line ends at CR (13); an LF (10) directly after that CR belongs to the
//   line end, an LF anywhere else is an ordinary byte;
// - Ctrl-Z (26) ends the readable text: its line ends there and every later
//   line reads empty;
// - a line longer than 255 bytes keeps its first 255, the rest up to its end
//   is skipped;
// - lines missing at the end read empty.

#include "byte_stream.h"
#include "short_string.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace talora {

struct LineResult {
    ShortString text; // as far as it was read
    bool ok = true;   // false when a read failed on the way
    bool cut = false; // true when bytes past the 255th were dropped
};

class DosTextReader {
public:
    explicit DosTextReader(ReadableFile& file) : file_(file) {}

    // The next line without its end. After a failed read the reader stays failed.
    LineResult readLine();
    // True at the end of the file or at a Ctrl-Z (also when a read failed).
    bool atEnd();
    [[nodiscard]] bool failed() const { return failed_; }

    // Reads no byte past the first `bytes` of the file: a byte wanted beyond
    // them ends the text there and marks the reader as over its limit (a
    // file far larger than its format allows is not read through).
    void limitTo(std::size_t bytes) { limit_ = bytes; }
    [[nodiscard]] bool overLimit() const { return overLimit_; }

private:
    // The next byte without taking it; -1 at the end of the readable text.
    int peek();
    void take() {
        ++pos_;
        ++taken_;
    }

    ReadableFile& file_;
    std::array<std::uint8_t, 4096> buffer_{};
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    bool ended_ = false; // end of file or Ctrl-Z seen
    bool failed_ = false;
    std::size_t taken_ = 0; // bytes of the file taken into lines or line ends
    std::size_t limit_ = static_cast<std::size_t>(-1);
    bool overLimit_ = false;
};

} // namespace talora
