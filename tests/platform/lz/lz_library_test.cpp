/*
 * Checks that MspackLz expands SZDD files exactly, copies other files unchanged and leaves no
 * half-made target. Compressed input comes either from the mscompress command or from bytes put
 * together by szddHeader and literalBlocks and joined with concat. expand then runs start,
 * openFile for source and target, copyFile, close and done in that order, and hands back the
 * handles, the count and the outcome. The target takes its place only when its handle is closed
 * after a good copy; done throws away one left open. Counting the entries of the TempFolder shows
 * whether temporary files stayed behind.
 */
#include "lz_library.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace talora {
namespace {

using testing::readBytes;
using testing::TempFolder;
using Bytes = std::vector<std::uint8_t>;

// SZDD header: signature, "A", the missing character, then the length.
Bytes szddHeader(std::uint32_t length) {
    Bytes h = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33, 'A', 0};
    // Lowest byte first: a length of 1000, or 0x3E8, is stored as E8 03 00 00.
    for (int i = 0; i < 4; ++i) {
        h.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
    }
    return h;
}

// Literal-only blocks: a flag byte of ones, then up to eight bytes as they are.
Bytes literalBlocks(const Bytes& data) {
    Bytes out;
    for (std::size_t i = 0; i < data.size(); i += 8) {
        const std::size_t n = std::min<std::size_t>(8, data.size() - i);
        // A set bit, from the lowest up, marks a literal: 8 bytes take 0xFF and the 7 left of 15
        // take 0x7F. The unset bits of a short block would stand for matches, but no data follows
        // for them.
        out.push_back(static_cast<std::uint8_t>((1u << n) - 1));
        out.insert(out.end(), data.begin() + static_cast<long>(i),
                   data.begin() + static_cast<long>(i + n));
    }
    return out;
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes sample(std::size_t size, unsigned seed) {
    // Text-like bytes with repeats, so that the compressor finds matches.
    std::mt19937 random(seed);
    const std::string words[] = {"TALORA ", "questionnaire ", "\r\n", "réponse ", "QCM "};
    Bytes out;
    while (out.size() < size) {
        // One pick in four is a raw byte of whatever value, the rest are words. The generator
        // gives the same sequence for the same seed, so a failing size fails again with the same
        // bytes.
        if (random() % 4 == 0) {
            out.push_back(static_cast<std::uint8_t>(random()));
        } else {
            const auto& w = words[random() % 5];
            out.insert(out.end(), w.begin(), w.end());
        }
    }
    // The last word may overshoot; the cut gives exactly size bytes.
    out.resize(size);
    return out;
}

// Expands source into target through the five calls, in their order.
struct Expansion {
    // A negative handle is the lz_error code of a refused open; targetHandle stays 0 when the
    // source was refused and no target was tried.
    int sourceHandle = 0;
    int targetHandle = 0;
    // Bytes copied, or an lz_error code when the copy failed.
    std::int64_t copied = 0;
    bool placed = false;
};

Expansion expand(LzLibrary& lz, const std::string& source, const std::string& target) {
    Expansion e;
    EXPECT_EQ(lz.start(), 1);
    e.sourceHandle = lz.openFile(source, LzOpenStyle::Read);
    // done pairs with start on this way out too. The target is not opened, so an existing one is
    // left alone.
    if (e.sourceHandle < 0) {
        lz.done();
        return e;
    }
    e.targetHandle = lz.openFile(target, LzOpenStyle::Create);
    if (e.targetHandle >= 0) {
        e.copied = lz.copyFile(e.sourceHandle, e.targetHandle);
        // Called after a failed copy as well: close then answers false and the old target stays.
        e.placed = lz.close(e.targetHandle);
    }
    lz.close(e.sourceHandle);
    lz.done();
    return e;
}

std::size_t entriesIn(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                  std::filesystem::directory_iterator()));
}

TEST(LzExpansion, FilesCompressedByMscompressComeBackByteForByte) {
    TempFolder temp;
    MspackLz lz;
    // Empty, around the 4096-byte window and its 16-byte look-ahead, and
    // larger sizes that are no multiple of it. (mscompress garbles 1 to 15
    // bytes: those are made by hand below.)
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{16}, std::size_t{17}, std::size_t{4095}, std::size_t{4096},
          std::size_t{4097}, std::size_t{10000}, std::size_t{65536 + 123}, std::size_t{1000003}}) {
        SCOPED_TRACE(size);
        // The size doubles as seed, which gives each size its own bytes, the same in every run.
        const Bytes original = sample(size, static_cast<unsigned>(size));
        const std::string name = "F" + std::to_string(size);
        const std::string plain = temp.write(name, original);
        const std::string command = "mscompress '" + plain + "' 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << "mscompress (Debian package) is needed";
        const std::string compressed = plain + "_";
        // A file stored unchanged would be copied as plain and pass without any expansion. For
        // size 0 this asks for an output that is not empty.
        ASSERT_NE(readBytes(compressed), original) << "not compressed";
        const std::string target = temp.prefix() + name + ".OUT";
        const auto e = expand(lz, compressed, target);
        EXPECT_GE(e.sourceHandle, 0);
        EXPECT_EQ(e.copied, static_cast<std::int64_t>(size));
        EXPECT_TRUE(e.placed);
        EXPECT_EQ(readBytes(target), original);
    }
}

TEST(LzExpansion, HandMadeFiles) {
    struct Case {
        const char* what;
        Bytes file;
        Bytes expected;
    };
    const Bytes fifteen = {'1', '2', '3', '4', '5', '6', '7', '8',
                           '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    // A match is two bytes: the low eight bits of the window position, then its high four bits and
    // the length less 3. F0 F3 is position 0xFF0, or 4080, and length 6. The copy runs into its
    // own output: after abc it reads the abc it has just written. The QBasic header has the length
    // right after its eight signature bytes.
    const Case cases[] = {
        {"one byte", concat(szddHeader(1), literalBlocks({'Z'})), {'Z'}},
        {"fifteen bytes, two blocks", concat(szddHeader(15), literalBlocks(fifteen)), fifteen},
        // flags 0b0111: three literals, then a match at window position 4080
        // (where the first literal went), length 3 + 3.
        {"a match",
         concat(szddHeader(9), {0x07, 'a', 'b', 'c', 0xF0, 0xF3}),
         {'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c'}},
        // The window starts out filled with blanks.
        {"a match into the blank window",
         concat(szddHeader(3), {0x00, 0x00, 0x00}),
         {' ', ' ', ' '}},
        // The expansion does not stop at the header's length by itself.
        {"cut at the header's length",
         concat(szddHeader(3), literalBlocks({'x', 'y', 'z', 'w'})),
         {'x', 'y', 'z'}},
        {"QBasic header",
         concat({'S', 'Z', ' ', 0x88, 0xF0, 0x27, 0x33, 0xD1, 4, 0, 0, 0},
                literalBlocks({'q', 'b', 'a', 's'})),
         {'q', 'b', 'a', 's'}},
        // Not compressed: copied unchanged, however short or SZDD-like.
        {"plain text",
         {'h', 'e', 'l', 'l', 'o', '\r', '\n'},
         {'h', 'e', 'l', 'l', 'o', '\r', '\n'}},
        {"plain, empty", {}, {}},
        {"plain, a broken signature",
         {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x34, 'A', 0, 1, 0, 0, 0, 0xFF, 'k'},
         {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x34, 'A', 0, 1, 0, 0, 0, 0xFF, 'k'}},
        {"plain, a header cut short",
         {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33, 'A'},
         {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33, 'A'}},
    };
    TempFolder temp;
    MspackLz lz;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites the same two files, so from the second on the target already exists
        // and is replaced, and two entries remain at the end.
        const std::string source = temp.write("IN._", c.file);
        const std::string target = temp.prefix() + "OUT";
        const auto e = expand(lz, source, target);
        EXPECT_TRUE(e.placed);
        EXPECT_EQ(e.copied, static_cast<std::int64_t>(c.expected.size()));
        EXPECT_EQ(readBytes(target), c.expected);
    }
    EXPECT_EQ(entriesIn(temp.path()), 2u) << "no temporary file left behind";
}

TEST(LzExpansion, FailuresLeaveAnExistingTargetUntouched) {
    TempFolder temp;
    MspackLz lz;
    const Bytes good = {'g', 'o', 'o', 'd'};
    const std::string target = temp.write("TARGET.EXE", good);

    // A compressed file that ends before its announced length.
    const std::string cut = temp.write("CUT.EX_", concat(szddHeader(100), literalBlocks({'a'})));
    auto e = expand(lz, cut, target);
    EXPECT_EQ(e.copied, lz_error::Read);
    EXPECT_FALSE(e.placed);
    EXPECT_EQ(readBytes(target), good);

    // A source that does not exist, or is a folder: refused at its open,
    // before the target is opened.
    e = expand(lz, temp.prefix() + "MISSING.EX_", target);
    EXPECT_EQ(e.sourceHandle, lz_error::BadInHandle);
    std::filesystem::create_directories(temp.path() / "FOLDER");
    e = expand(lz, temp.prefix() + "FOLDER", target);
    EXPECT_EQ(e.sourceHandle, lz_error::BadInHandle);
    EXPECT_EQ(readBytes(target), good);
    EXPECT_EQ(entriesIn(temp.path()), 3u) << "no temporary file left behind";
}

TEST(LzExpansion, TargetThatCannotBeCreated) {
    TempFolder temp;
    MspackLz lz;
    const std::string source = temp.write("A.EX_", concat(szddHeader(1), literalBlocks({'A'})));
    std::filesystem::create_directories(temp.path() / "DIR");
    ASSERT_EQ(lz.start(), 1);
    const int in = lz.openFile(source, LzOpenStyle::Read);
    ASSERT_GE(in, 0);
    // A missing parent, an existing folder and a name ending in a slash are refused at the open,
    // before any copying.
    EXPECT_EQ(lz.openFile(temp.prefix() + "NO/SUCH/A.EXE", LzOpenStyle::Create),
              lz_error::BadOutHandle);
    EXPECT_EQ(lz.openFile(temp.prefix() + "DIR", LzOpenStyle::Create), lz_error::BadOutHandle);
    EXPECT_EQ(lz.openFile(temp.prefix() + "DIR/", LzOpenStyle::Create), lz_error::BadOutHandle);
    // A handle opened to read is no target. In the next call both handles are wrong, and the
    // source is reported first.
    EXPECT_EQ(lz.copyFile(in, in), lz_error::BadOutHandle);
    EXPECT_EQ(lz.copyFile(99, in), lz_error::BadInHandle);
    EXPECT_TRUE(lz.close(in));
    lz.done();
}

TEST(LzExpansion, DoneDiscardsAFileThatWasNeverClosed) {
    TempFolder temp;
    MspackLz lz;
    const std::string source = temp.write("A.EX_", concat(szddHeader(1), literalBlocks({'A'})));
    ASSERT_EQ(lz.start(), 1);
    const int in = lz.openFile(source, LzOpenStyle::Read);
    const int out = lz.openFile(temp.prefix() + "A.EXE", LzOpenStyle::Create);
    ASSERT_GE(out, 0);
    EXPECT_EQ(lz.copyFile(in, out), 1);
    // Neither handle was closed. The copy itself went well, so only the missing close keeps A.EXE
    // from appearing.
    lz.done();
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "A.EXE"));
    EXPECT_EQ(entriesIn(temp.path()), 1u);
}

TEST(LzExpansion, ExpandedProgramsAreRunnableOtherFilesAreNot) {
    TempFolder temp;
    MspackLz lz;
    struct Case {
        const char* name;
        Bytes content;
        bool runnable;
    };
    // The first bytes of the expanded content decide: four for the ELF mark, two for a script. The
    // marks inside the text row do not count, and tiny has only three of the four.
    const Case cases[] = {
        {"elf", {0x7F, 'E', 'L', 'F', 2, 1, 1, 0}, true},
        {"script", {'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n'}, true},
        {"text", {'E', 'L', 'F', ' ', 'a', 'n', 'd', ' ', '#', '!'}, false},
        {"tiny", {0x7F, 'E', 'L'}, false},
        {"empty", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source =
            temp.write(std::string(c.name) + ".SZ",
                       concat(szddHeader(static_cast<std::uint32_t>(c.content.size())),
                              literalBlocks(c.content)));
        const std::string target = temp.prefix() + c.name;
        ASSERT_TRUE(expand(lz, source, target).placed);
        EXPECT_EQ(readBytes(target), c.content);
        const auto perms = std::filesystem::status(target).permissions();
        EXPECT_EQ((perms & std::filesystem::perms::owner_exec) != std::filesystem::perms::none,
                  c.runnable);
    }
}

} // namespace
} // namespace talora
