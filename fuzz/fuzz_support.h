#pragma once
// What the fuzz targets share: files held in memory that hand out their bytes
// in chunks of a chosen size and can fail at a chosen offset, boxes that are
// only counted, a printer that draws nothing but checks its calls, and a
// check that aborts with a message (libFuzzer then keeps the input).

#include "byte_stream.h"
#include "message_boxes.h"
#include "printer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <stdlib.h>

namespace talora::fuzzing {

// The temporary folders of the run, removed when it ends, normally or by a
// failed check.
inline std::vector<std::filesystem::path>& sandboxes() {
    static std::vector<std::filesystem::path> folders;
    return folders;
}

inline void removeSandboxes() {
    for (const auto& folder : sandboxes()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    sandboxes().clear();
}

[[noreturn]] inline void fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    removeSandboxes();
    std::abort();
}

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            ::talora::fuzzing::fail(#condition, __FILE__, __LINE__);                               \
        }                                                                                          \
    } while (false)

// A fresh folder "talora-NAME-fuzz-XXXXXX" (in /dev/shm when there is one),
// removed at the end of the run.
inline std::filesystem::path makeSandbox(const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / ("talora-" + name + "-fuzz-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "cannot make %s\n", pattern.c_str());
        std::abort();
    }
    if (sandboxes().empty()) {
        std::atexit(removeSandboxes);
    }
    sandboxes().emplace_back(pattern);
    return pattern;
}

// Files of the sandbox, written and read back whole.
inline void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    FUZZ_CHECK(out.good());
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// How a file in memory gives its bytes.
struct Delivery {
    std::size_t chunk = 4096;                          // at most this many bytes per read
    std::size_t failAt = static_cast<std::size_t>(-1); // the read reaching this offset fails
    bool failClose = false;
};

// The input header of the file-reading targets: byte 0 the chunk size (0:
// 4096), byte 1 where a read fails as a share of the file (0: never), byte 2
// the target's own; the file's bytes follow.
struct ChunkedInput {
    std::size_t chunk;
    std::size_t failAt;
    std::uint8_t option;
    std::string bytes;
};

inline ChunkedInput chunkedInput(const std::uint8_t* data, std::size_t size) {
    ChunkedInput in{data[0] == 0 ? std::size_t{4096} : std::size_t{data[0]}, 0, data[2],
                    std::string(reinterpret_cast<const char*>(data + 3), size - 3)};
    in.failAt =
        data[1] == 0 ? static_cast<std::size_t>(-1) : (data[1] * (in.bytes.size() + 1)) / 256;
    return in;
}

class MemoryFile final : public ReadableFile {
public:
    MemoryFile(std::string bytes, Delivery delivery)
        : bytes_(std::move(bytes)), delivery_(delivery) {}

    std::optional<std::size_t> read(std::span<std::uint8_t> buffer) override {
        if (closed_ || failed_) {
            return std::nullopt;
        }
        std::size_t n = std::min({buffer.size(), delivery_.chunk, bytes_.size() - pos_});
        if (pos_ + n > delivery_.failAt || (n == 0 && pos_ >= delivery_.failAt)) {
            failed_ = true;
            return std::nullopt;
        }
        std::copy_n(bytes_.data() + pos_, n, buffer.data());
        pos_ += n;
        return n;
    }
    bool close() override {
        const bool was = closed_;
        closed_ = true;
        return !was && !delivery_.failClose;
    }

private:
    std::string bytes_;
    Delivery delivery_;
    std::size_t pos_ = 0;
    bool closed_ = false;
    bool failed_ = false;
};

class MemoryFileSystem final : public FileSystem {
public:
    std::unique_ptr<ReadableFile> openForReading(const std::string& path) override {
        ++opened;
        const auto it = files.find(path);
        if (it == files.end()) {
            return nullptr;
        }
        return std::make_unique<MemoryFile>(it->second, delivery);
    }

    std::map<std::string, std::string> files;
    Delivery delivery;
    int opened = 0;
};

class CountingBoxes final : public MessageBoxes {
public:
    void show(const MessageBoxRequest& box) override { shown.push_back(box.text); }
    std::vector<std::string> shown;
};

// Draws nothing; keeps the texts; checks that every call comes inside a job,
// that a job is always ended, and that no text is longer than a ShortString.
class CheckingPrinter final : public Printer {
public:
    void setTitle(std::string_view title) override { FUZZ_CHECK(title.size() <= 255); }
    bool beginDoc() override {
        FUZZ_CHECK(!printing_);
        printing_ = true;
        ++jobs;
        return true;
    }
    bool setFontName(std::string_view) override { return inJob(); }
    bool setFontSize(int points) override { return inJob() && points > 0; }
    bool rectangle(int, int, int, int) override { return inJob(); }
    bool textOut(int, int y, std::string_view text) override {
        FUZZ_CHECK(text.size() <= 255);
        FUZZ_CHECK(y >= 0 && y < 3508);
        ++texts;
        lines.emplace_back(text);
        return inJob();
    }
    int pageHeight() override { return 3508; }
    int pageWidth() override { return 2480; }
    bool newPage() override {
        ++pages;
        return inJob();
    }
    bool moveTo(int, int) override { return inJob(); }
    bool lineTo(int, int) override { return inJob(); }
    bool endDoc() override {
        FUZZ_CHECK(printing_);
        printing_ = false;
        ++ended;
        return true;
    }
    [[nodiscard]] bool printing() const override { return printing_; }

    int jobs = 0;
    int ended = 0;
    int pages = 0;
    int texts = 0;
    std::vector<std::string> lines; // every text drawn, in order

private:
    bool inJob() const {
        FUZZ_CHECK(printing_);
        return true;
    }
    bool printing_ = false;
};

} // namespace talora::fuzzing
