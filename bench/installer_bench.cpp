// Times the installer's two copies against the system's tools on the same
// files:
//   - expanding a 64 MiB SZDD file (made by mscompress) against msexpand;
//     both outputs must equal the original; target: at least 2 times faster;
//   - the plain copy of a 256 MiB file against cp; target: within 1.5 times.
//
//   installer_bench [WORK_FOLDER]
//
// The work folder (default: ./installer-bench-data) keeps the compressed
// sample between runs, since mscompress needs about a minute for it.
// Exit status 0 when both targets are met.

#include "installer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;
using namespace talora;

namespace {

class SilentBoxes final : public MessageBoxes {
public:
    void show(const MessageBoxRequest& box) override { std::cerr << box.text << "\n"; }
};
class NoCursor final : public ScreenCursor {
public:
    void set(CursorShape) override {}
};
class NoProgress final : public ProgressBar {
public:
    void show(int) override {}
};

double seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void shell(const std::string& command) {
    const int status = std::system(command.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::cerr << "failed: " << command << "\n";
        std::exit(2);
    }
}

std::string quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

// Text-like bytes with repeats and some noise, as program files and data
// compress: the expansion then has both literals and matches to do.
void writeSample(const fs::path& file, std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::string> words;
    for (int i = 0; i < 3000; ++i) {
        std::string w;
        const int n = 2 + static_cast<int>(random() % 10);
        for (int k = 0; k < n; ++k) {
            w += static_cast<char>('a' + random() % 26);
        }
        words.push_back(w + " ");
    }
    std::string out;
    out.reserve(size + 64);
    while (out.size() < size) {
        if (random() % 16 == 0) {
            for (int k = 0; k < 12; ++k) {
                out += static_cast<char>(random());
            }
        } else {
            out += words[random() % words.size()];
        }
    }
    out.resize(size);
    std::ofstream(file, std::ios::binary).write(out.data(), static_cast<std::streamsize>(size));
}

void writeRandom(const fs::path& file, std::size_t size) {
    std::mt19937_64 random(7);
    std::vector<std::uint64_t> block(1 << 17);
    std::ofstream out(file, std::ios::binary);
    for (std::size_t done = 0; done < size; done += block.size() * 8) {
        for (auto& v : block) {
            v = random();
        }
        out.write(reinterpret_cast<const char*>(block.data()),
                  static_cast<std::streamsize>(block.size() * 8));
    }
}

bool sameBytes(const fs::path& a, const fs::path& b) {
    return std::system(("cmp -s " + quoted(a) + " " + quoted(b)).c_str()) == 0;
}

} // namespace

int main(int argc, char** argv) {
    const fs::path work = fs::absolute(argc > 1 ? argv[1] : "installer-bench-data");
    fs::create_directories(work / "c");
    const fs::path original = work / "SAMPLE.DAT";
    const fs::path compressed = work / "SAMPLE.DA_";
    constexpr std::size_t ExpandSize = 64u << 20;
    constexpr std::size_t CopySize = 256u << 20;
    if (!fs::exists(compressed) || !fs::exists(original) || fs::file_size(original) != ExpandSize) {
        std::cout << "making the 64 MiB sample and compressing it with mscompress...\n";
        writeSample(original, ExpandSize, 64);
        shell("mscompress " + quoted(original));
        fs::rename(original.string() + "_", compressed);
    }
    const fs::path big = work / "BIG.DAT";
    if (!fs::exists(big) || fs::file_size(big) != CopySize) {
        writeRandom(big, CopySize);
    }

    auto map = DriveMap::parse("C=" + (work / "c").string());
    HostDrives drives(std::move(*map.map));
    SilentBoxes boxes;
    NoCursor cursor;
    NoProgress progress;
    DisketteClock clock;
    MspackLz lz;
    ProgmanConversation conversation(nullptr);
    HostInstallerFiles files;
    InstallerServices services{boxes, cursor,       progress, clock, drives,
                               lz,    conversation, files,    "",    {}};
    Installer installer(services, ShortString(work.string() + "/"));

    // Expansion.
    const fs::path ours = work / "c" / "SAMPLE.DAT";
    const fs::path theirs = work / "msexpand.out";
    std::cout << "msexpand on " << fs::file_size(compressed) << " compressed bytes...\n";
    const double msexpand =
        seconds([&] { shell("msexpand < " + quoted(compressed) + " > " + quoted(theirs)); });
    double expand = 1e9;
    for (int i = 0; i < 5; ++i) {
        fs::remove(ours);
        expand = std::min(expand, seconds([&] {
                              installer.CopyCompressedFile(ShortString(compressed.string()),
                                                           ShortString("C:\\SAMPLE.DAT"));
                          }));
    }
    const bool identical = sameBytes(ours, original) && sameBytes(theirs, original);

    // Plain copy.
    const fs::path ourCopy = work / "c" / "BIG.DAT";
    const fs::path cpCopy = work / "cp.out";
    double cp = 1e9;
    double plain = 1e9;
    for (int i = 0; i < 5; ++i) {
        fs::remove(cpCopy);
        shell("sync");
        cp = std::min(cp, seconds([&] { shell("cp " + quoted(big) + " " + quoted(cpCopy)); }));
        fs::remove(ourCopy);
        shell("sync");
        plain = std::min(plain, seconds([&] {
                             installer.CopyPlainFile(ShortString(big.string()),
                                                     ShortString("C:\\BIG.DAT"));
                         }));
    }
    const bool copied = sameBytes(ourCopy, big);

    std::printf("expansion, 64 MiB: msexpand %.3f s, ours %.3f s (best of 5): %.1f times faster, "
                "output %s\n",
                msexpand, expand, msexpand / expand, identical ? "identical" : "DIFFERENT");
    std::printf("plain copy, 256 MiB: cp %.3f s, ours %.3f s (best of 5 each): %.2f times cp's "
                "time, output %s\n",
                cp, plain, plain / cp, copied ? "identical" : "DIFFERENT");
    fs::remove(ourCopy);
    fs::remove(cpCopy);
    fs::remove(theirs);
    const bool met = identical && copied && msexpand / expand >= 2.0 && plain / cp <= 1.5;
    std::printf("%s\n", met ? "targets met" : "TARGETS NOT MET");
    return met ? 0 : 1;
}
