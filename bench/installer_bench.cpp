// Times the installer's two copies against the system's tools on the same
// files, in alternating turns, each figure the median of the pairs' ratios:
//   - expanding a 64 MiB SZDD file (made by mscompress) against libmspack's
//     own decompressor with its default I/O, bench/mspack_expand (target:
//     within 1.1 times); every output must equal the original;
//   - the plain copy of a 256 MiB file against cp; target: within 1.5 times.
//
//   installer_bench [WORK_FOLDER [MSPACK_EXPAND [PAIRS]]]
//
// The work folder (default: ./installer-bench-data) keeps the compressed
// sample between runs, since mscompress needs about a minute for it.
// Exit status 0 when both targets are met; without MSPACK_EXPAND the
// expansion has no floor and its target is missed.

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

// Stands in for real message boxes: the text goes to standard error, so a run does not wait for a
// click.
class SilentBoxes final : public MessageBoxes {
public:
    void show(const MessageBoxRequest& box) override { std::cerr << box.text << "\n"; }
};
// Ignores cursor changes, so no screen work enters the timed copies.
class NoCursor final : public ScreenCursor {
public:
    void set(CursorShape) override {}
};
// Drops progress reports for the same reason: the figures hold the copying, not the drawing of a
// bar.
class NoProgress final : public ProgressBar {
public:
    void show(int) override {}
};

// Uses the steady clock, so a change of the system's time during a run cannot distort a figure.
double seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Ends the whole benchmark with status 2 when a command fails or is killed by a signal, which
// keeps that case apart from status 1, a missed target.
void shell(const std::string& command) {
    const int status = std::system(command.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::cerr << "failed: " << command << "\n";
        std::exit(2);
    }
}

// Single quotes make the shell take spaces and dollar signs in a path literally.
std::string quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

// Text-like bytes with repeats and some noise, as program files and data
// compress: the expansion then has both literals and matches to do.
void writeSample(const fs::path& file, std::size_t size, unsigned seed) {
    // A fixed seed gives the same bytes on each run, so a remade sample is the same sample.
    std::mt19937 random(seed);
    std::vector<std::string> words;
    for (int i = 0; i < 3000; ++i) {
        std::string w;
        // Words have 2 to 11 letters, and the space added below makes that 3 to 12 bytes.
        const int n = 2 + static_cast<int>(random() % 10);
        for (int k = 0; k < n; ++k) {
            w += static_cast<char>('a' + random() % 26);
        }
        words.push_back(w + " ");
    }
    std::string out;
    // The last append can overshoot by at most 11 bytes, so the 64 spare ones avoid a reallocation
    // before resize() cuts the text to size.
    out.reserve(size + 64);
    while (out.size() < size) {
        // About one draw in 16 adds 12 random bytes instead of a word from the list.
        if (random() % 16 == 0) {
            for (int k = 0; k < 12; ++k) {
                out += static_cast<char>(random());
            }
        } else {
            out += words[random() % words.size()];
        }
    }
    out.resize(size);
    // The temporary stream is closed at the end of this statement, so the file is flushed before
    // mscompress opens it.
    std::ofstream(file, std::ios::binary).write(out.data(), static_cast<std::streamsize>(size));
}

void writeRandom(const fs::path& file, std::size_t size) {
    std::mt19937_64 random(7);
    // 2^17 values of 8 bytes make a 1 MiB block. The file grows by whole blocks, so a size that is
    // not a multiple of 1 MiB is rounded up; 256 MiB takes exactly 256 writes.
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

// Takes a copy, so sorting leaves the caller's turns in order. Five values give v[2], four give
// the mean of v[1] and v[2], and none gives 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
double lowest(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}
double highest(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// cmp exits with 0 only for equal files, so a missing output counts as different.
bool sameBytes(const fs::path& a, const fs::path& b) {
    return std::system(("cmp -s " + quoted(a) + " " + quoted(b)).c_str()) == 0;
}

} // namespace

int main(int argc, char** argv) {
    const fs::path work = fs::absolute(argc > 1 ? argv[1] : "installer-bench-data");
    const std::string mspackTool = argc > 2 ? argv[2] : "";
    // At least one pair is run: text that is not a number becomes 0 and is raised to 1.
    const int pairs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    fs::create_directories(work / "c");
    const fs::path original = work / "SAMPLE.DAT";
    const fs::path compressed = work / "SAMPLE.DA_";
    constexpr std::size_t ExpandSize = 64u << 20;
    constexpr std::size_t CopySize = 256u << 20;
    // The original is needed along with the compressed file, since each output is compared with
    // it.
    if (!fs::exists(compressed) || !fs::exists(original) || fs::file_size(original) != ExpandSize) {
        std::cout << "making the 64 MiB sample and compressing it with mscompress...\n";
        writeSample(original, ExpandSize, 64);
        shell("mscompress " + quoted(original));
        // mscompress has written SAMPLE.DAT_; the rename gives it the name that the check above
        // looks for on the next run.
        fs::rename(original.string() + "_", compressed);
    }
    const fs::path big = work / "BIG.DAT";
    if (!fs::exists(big) || fs::file_size(big) != CopySize) {
        writeRandom(big, CopySize);
    }

    // Drive C: is the folder "c" in the work folder, so C:\SAMPLE.DAT is the file that `ours`
    // names below.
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

    // Expansion, in alternating turns: ours, libmspack's own.
    const fs::path ours = work / "c" / "SAMPLE.DAT";
    const fs::path mspacks = work / "mspack.out";
    std::vector<double> byMspack, ourTimes, mspackTimes;
    bool identical = true;
    for (int i = 0; i < pairs; ++i) {
        // Without this, the output of an earlier turn could pass the comparison for this one.
        fs::remove(ours);
        const double expand = seconds([&] {
            installer.CopyCompressedFile(ShortString(compressed.string()),
                                         ShortString("C:\\SAMPLE.DAT"));
        });
        double mspack = 0;
        if (!mspackTool.empty()) {
            mspack = seconds([&] {
                shell(quoted(fs::path(mspackTool)) + " " + quoted(compressed) + " " +
                      quoted(mspacks));
            });
            identical = identical && sameBytes(mspacks, original);
            // Each ratio pairs two neighbouring runs, so a slow spell of the machine tends to
            // weigh on both. For example, 0.55 s against 0.50 s gives 1.10; below 1, ours is
            // faster.
            byMspack.push_back(expand / mspack);
            mspackTimes.push_back(mspack);
        }
        identical = identical && sameBytes(ours, original);
        ourTimes.push_back(expand);
    }

    // Plain copy, in alternating turns: cp, ours.
    const fs::path ourCopy = work / "c" / "BIG.DAT";
    const fs::path cpCopy = work / "cp.out";
    std::vector<double> byCp, cpTimes, plainTimes;
    for (int i = 0; i < pairs; ++i) {
        fs::remove(cpCopy);
        // Writes pending data to disk first, so that the previous copy's writeback does not fall
        // into the next timing.
        shell("sync");
        const double cp = seconds([&] { shell("cp " + quoted(big) + " " + quoted(cpCopy)); });
        fs::remove(ourCopy);
        shell("sync");
        const double plain = seconds([&] {
            installer.CopyPlainFile(ShortString(big.string()), ShortString("C:\\BIG.DAT"));
        });
        byCp.push_back(plain / cp);
        cpTimes.push_back(cp);
        plainTimes.push_back(plain);
    }
    // Compares the copy left by the last turn, as each turn removes the one before.
    const bool copied = sameBytes(ourCopy, big);

    std::printf("expansion, 64 MiB: ours %.3f s (median of %d turns); output %s\n",
                median(ourTimes), pairs, identical ? "identical" : "DIFFERENT");
    // Speed alone is not enough: wrong bytes in either output make the exit status 1.
    bool met = identical && copied;
    if (byMspack.empty()) {
        std::printf("MISSED: expansion within 1.1 times libmspack's own decompressor (no "
                    "decompressor given)\n");
        met = false;
    } else {
        const double toMspack = median(byMspack);
        std::printf("expansion against libmspack's own decompressor (default I/O): ours %.3f s, "
                    "libmspack %.3f s; ratio %.2f, spread %.2f-%.2f\n",
                    median(ourTimes), median(mspackTimes), toMspack, lowest(byMspack),
                    highest(byMspack));
        // The verdict uses the unrounded ratio: 1.104 is printed as 1.10 and still reads MISSED.
        std::printf("%s: expansion within 1.1 times libmspack's own decompressor (%.2f times)\n",
                    toMspack <= 1.1 ? "met" : "MISSED", toMspack);
        met = met && toMspack <= 1.1;
    }
    const double toCp = median(byCp);
    std::printf("plain copy, 256 MiB: ours %.3f s, cp %.3f s (medians of %d pairs); ratio %.2f, "
                "spread %.2f-%.2f; output %s\n",
                median(plainTimes), median(cpTimes), pairs, toCp, lowest(byCp), highest(byCp),
                copied ? "identical" : "DIFFERENT");
    std::printf("%s: plain copy within 1.5 times cp's time (%.2f times)\n",
                toCp <= 1.5 ? "met" : "MISSED", toCp);
    met = met && toCp <= 1.5;
    // The outputs removed here are made anew by each run, while the sample, its compressed form
    // and BIG.DAT stay for the next one.
    fs::remove(ourCopy);
    fs::remove(cpCopy);
    fs::remove(mspacks);
    return met ? 0 : 1;
}
