/*
 * Drives the installer's plain and compressed copies through a fixture whose file, LZ, cursor and
 * message box doubles record what happens and can be told to fail. Each test writes a source file,
 * runs one copy towards an emulated drive, then compares the bytes on disk with the recorded
 * calls. Plain copies report file trouble as EInOutError and announce other errors in a box first;
 * compressed copies turn failures into EInstallAbort. The cursor must be back to its default on
 * success and failure alike. Some tests need help from the system: a private tmpfs mount or the
 * mscompress tool.
 */
#include "installer_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace talora {
namespace {

using testing::InstallerFixture;
using testing::readBytes;
namespace fs = std::filesystem;

std::string bytesOf(const fs::path& file) {
    const auto b = readBytes(file);
    return {b.begin(), b.end()};
}

// Since 7 * 4096 is a multiple of 256, the first term alone would make all 4096-byte blocks
// identical. Adding i / 251 shifts each block by 16 or 17 from the one before, so a block that is
// repeated, lost or swapped changes the result.
std::string pattern(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    }
    return s;
}

// The full cursor history expected from a single copy, whether it succeeds or throws.
const std::vector<CursorShape> HourglassThenDefault = {CursorShape::Hourglass,
                                                       CursorShape::Default};

TEST(CopyPlainFile, CopiesInBlocksOf4096Bytes) {
    struct Case {
        std::size_t size;
        std::vector<std::size_t> given;
    };
    // Copying goes on until a read gives 0 bytes. 10000 splits into 4096 + 4096 + 1808 and then
    // the empty read; 8192 ends on a block boundary and still needs that last read; an empty file
    // has nothing but it.
    const Case cases[] = {
        {0, {0}},
        {10000, {4096, 4096, 1808, 0}},
        {8192, {4096, 4096, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        InstallerFixture f;
        const std::string data = pattern(c.size);
        f.writeSource("DATA.BIN", data);
        f.installer.CopyPlainFile(f.sourceFolder() + "DATA.BIN", ShortString("C:\\DATA.BIN"));
        EXPECT_EQ(f.files.readsGiven, c.given);
        // Each read asks for a full block, including the short last one and the one that finds the
        // end.
        EXPECT_EQ(f.files.readsAsked, std::vector<std::size_t>(c.given.size(), 4096));
        ASSERT_TRUE(fs::exists(f.onDrive('C', "DATA.BIN")));
        EXPECT_EQ(bytesOf(f.onDrive('C', "DATA.BIN")), data);
        EXPECT_EQ(f.cursor.shapes, HourglassThenDefault);
        EXPECT_TRUE(f.boxes.boxes.empty());
    }
}

TEST(CopyPlainFile, SameFileIsLeftAlone) {
    InstallerFixture f;
    // The host name is UTF-8 while the installer's paths are code page bytes, so \xC3\x89 here and
    // \xC9 below are the same letter.
    f.temp.write("c/TALORA/\xC3\x89T\xC3\x89.TXT", "keep me"); // "ÉTÉ" on the host
    // Differing only in letter case, accented letters included.
    f.installer.CopyPlainFile(ShortString("c:\\talora\\\xE9t\xE9.txt"),
                              ShortString("C:\\TALORA\\\xC9T\xC9.TXT"));
    // Two spellings of one file on the host.
    f.installer.CopyPlainFile(ShortString("C:\\TALORA\\.\\\xC9T\xC9.TXT"),
                              ShortString("C:\\TALORA\\\xC9T\xC9.TXT"));
    // Nothing may be opened at all: creating the target would empty the very file that is to be
    // read. The cursor still changes for both calls, which gives four shapes.
    EXPECT_TRUE(f.files.opened.empty());
    EXPECT_EQ(bytesOf(f.onDrive('C', "TALORA/\xC3\x89T\xC3\x89.TXT")), "keep me");
    EXPECT_EQ(f.cursor.shapes, (std::vector{CursorShape::Hourglass, CursorShape::Default,
                                            CursorShape::Hourglass, CursorShape::Default}));
}

TEST(CopyPlainFile, FileFailuresRaiseInputOutputErrorsWithoutTheCopyBox) {
    struct Case {
        const char* what;
        std::function<void(InstallerFixture&)> arrange;
        const char* target;
    };
    const Case cases[] = {
        {"source missing", [](InstallerFixture& f) { fs::remove(f.temp.path() / "src/DATA.BIN"); },
         "C:\\OUT.BIN"},
        {"target folder missing", [](InstallerFixture&) {}, "C:\\NO\\OUT.BIN"},
        {"target on no drive", [](InstallerFixture&) {}, "Q:\\OUT.BIN"},
        {"read fails", [](InstallerFixture& f) { f.files.failReadNumber = 2; }, "C:\\OUT.BIN"},
        {"write fails", [](InstallerFixture& f) { f.files.failWriteNumber = 1; }, "C:\\OUT.BIN"},
        {"write takes fewer bytes", [](InstallerFixture& f) { f.files.shortWriteNumber = 2; },
         "C:\\OUT.BIN"},
        {"target close fails", [](InstallerFixture& f) { f.files.failTargetClose = true; },
         "C:\\OUT.BIN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InstallerFixture f;
        f.writeSource("DATA.BIN", pattern(10000));
        // Runs after the source is written, so that a case can delete it again or arm a failure by
        // the number of the read or write.
        c.arrange(f);
        EXPECT_THROW(
            f.installer.CopyPlainFile(f.sourceFolder() + "DATA.BIN", ShortString(c.target)),
            EInOutError);
        // File errors leave without a box of their own; the caller is left to report them.
        EXPECT_TRUE(f.boxes.boxes.empty());
        EXPECT_EQ(f.cursor.shapes, HourglassThenDefault);
    }
}

TEST(CopyPlainFile, OtherErrorsAreAnnouncedThenPassedOn) {
    InstallerFixture f;
    f.writeSource("DATA.BIN", pattern(10000));
    f.files.throwWriteNumber = 2;
    std::vector<CursorShape> cursorAtBox;
    // Keeps a copy of the cursor history at the moment the box appears, which shows that the
    // hourglass is gone before the user is asked to answer.
    f.boxes.onShow = [&](const MessageBoxRequest&) { cursorAtBox = f.cursor.shapes; };
    EXPECT_THROW(
        f.installer.CopyPlainFile(f.sourceFolder() + "DATA.BIN", ShortString("C:\\OUT.BIN")),
        std::logic_error);
    EXPECT_EQ(f.boxes.boxes, (std::vector{MessageBoxRequest{BoxIcon::None, "TALOSET.EXE",
                                                            "Erreur en copie de fichier."}}));
    EXPECT_EQ(cursorAtBox, HourglassThenDefault);
    EXPECT_EQ(f.cursor.shapes, HourglassThenDefault);
    // In a run the error then reaches the trap.
    InstallerFixture g;
    g.writeSource("DATA.BIN", pattern(100));
    g.files.throwWriteNumber = 1;
    g.writeScript("[FICH\r\n@xDATA.BIN \\TALORA\\DATA.BIN\r\n");
    // The copy's own box comes first, then the general one from the run, which ends as Failed
    // instead of letting the exception out.
    EXPECT_EQ(g.installer.Button1Click('C', 0), InstallOutcome::Failed);
    EXPECT_EQ(g.boxes.texts(),
              (std::vector<std::string>{"Erreur en copie de fichier.", "Erreur à l'installation"}));
}

// Runs body in a child process with a 64 KiB tmpfs mounted at folder, in a
// mount namespace of its own (so nothing stays mounted). 77: no such mount
// possible here.
int inSmallTmpfs(const fs::path& folder, const std::function<int()>& body) {
    // The child gets a copy of the fixture, so what it records is lost to the parent. The body
    // must therefore return its verdict as a number that fits an exit status.
    const pid_t child = ::fork();
    if (child == 0) {
        // A mount namespace alone needs privileges; the second try adds a user namespace, which
        // may be open to ordinary users.
        if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            ::_exit(77);
        }
        // Mounts are made private first, so that the tmpfs does not spread back to the parent's
        // namespace.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0) {
            ::_exit(77);
        }
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // 99 marks a child that was ended by a signal, which keeps a crash apart from the codes the
    // body returns.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

TEST(CopyPlainFile, AFullDiskIsAFailure) {
    InstallerFixture f;
    // 300000 bytes cannot fit in 64 KiB, so the copy runs out of space after some blocks have gone
    // through.
    f.writeSource("BIG.BIN", pattern(300000));
    const int result = inSmallTmpfs(f.temp.path() / "c", [&] {
        try {
            f.installer.CopyPlainFile(f.sourceFolder() + "BIG.BIN", ShortString("C:\\BIG.BIN"));
        } catch (const EInOutError&) {
            // 0 is the expected end, an EInOutError with no box; 2 means a box was shown and 3
            // another kind of exception.
            return f.boxes.boxes.empty() ? 0 : 2;
        } catch (...) {
            return 3;
        }
        return 1; // reported as a success
    });
    if (result == 77) {
        GTEST_SKIP() << "no private tmpfs can be mounted here";
    }
    EXPECT_EQ(result, 0);
}

TEST(CopyCompressedFile, LzCallsInTheirOrderAroundTheHourglass) {
    InstallerFixture f;
    f.writeSource("TALOXE.EX_", testing::szddLiterals("MZ program"));
    std::vector<CursorShape> cursorDuringCopy;
    // Taken while the LZ copy runs: the hourglass must be up and not yet replaced.
    f.lz.duringCopy = [&] { cursorDuringCopy = f.cursor.shapes; };
    f.installer.CopyCompressedFile(f.sourceFolder() + "TALOXE.EX_", ShortString("C:\\TALOXE.EXE"));
    EXPECT_EQ(f.lz.calls,
              (std::vector<std::string>{"start", "open read TALOXE.EX_", "open create TALOXE.EXE",
                                        "copy", "close", "close", "done"}));
    EXPECT_EQ(cursorDuringCopy, std::vector{CursorShape::Hourglass});
    EXPECT_EQ(f.cursor.shapes, HourglassThenDefault);
    EXPECT_EQ(bytesOf(f.onDrive('C', "TALOXE.EXE")), "MZ program");
}

TEST(CopyCompressedFile, AnUncompressedSourceIsCopiedUnchanged) {
    InstallerFixture f;
    const std::string data = pattern(9000);
    // The data carries no compression header, so the LZ path has to pass it through byte for byte.
    f.writeSource("RAW.DA_", data);
    f.installer.CopyCompressedFile(f.sourceFolder() + "RAW.DA_", ShortString("C:\\RAW.DAT"));
    EXPECT_EQ(bytesOf(f.onDrive('C', "RAW.DAT")), data);
}

TEST(CopyCompressedFile, FailuresAbortAndNeverHarmAnExistingTarget) {
    struct Case {
        const char* what;
        std::string source; // written as A.EX_ unless empty
        const char* target;
        std::vector<std::string> calls;
    };
    // The expected calls show how far each case gets. Whatever was opened is closed, and a start
    // is matched by a done, while a target on no drive fails before LZ is started. In the SZDD
    // format the header takes 14 bytes, so cutting at 16 leaves the flag byte and one literal of
    // three.
    const Case cases[] = {
        {"source missing", "", "C:\\TALORA\\A.EXE", {"start", "open read A.EX_ failed", "done"}},
        {"target folder missing",
         testing::szddLiterals("new"),
         "C:\\NO\\A.EXE",
         {"start", "open read A.EX_", "open create A.EXE failed", "close", "done"}},
        {"compressed file cut short",
         testing::szddLiterals("new").substr(0, 16),
         "C:\\TALORA\\A.EXE",
         {"start", "open read A.EX_", "open create A.EXE", "copy", "close", "close", "done"}},
        {"target on no drive", testing::szddLiterals("new"), "Q:\\A.EXE", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InstallerFixture f;
        // The target exists beforehand in each case, so an early overwrite would show up as lost
        // content.
        f.temp.write("c/TALORA/A.EXE", "old and good");
        // An empty source string means that no file is written, which makes the missing source
        // case.
        if (!c.source.empty()) {
            f.writeSource("A.EX_", c.source);
        }
        EXPECT_THROW(
            f.installer.CopyCompressedFile(f.sourceFolder() + "A.EX_", ShortString(c.target)),
            EInstallAbort);
        EXPECT_EQ(f.lz.calls, c.calls);
        EXPECT_EQ(bytesOf(f.onDrive('C', "TALORA/A.EXE")), "old and good");
        EXPECT_EQ(f.cursor.shapes, HourglassThenDefault);
        // Counts the entries of the target folder: the old A.EXE must be the single one.
        EXPECT_EQ(std::distance(fs::directory_iterator(f.onDrive('C', "TALORA")),
                                fs::directory_iterator()),
                  1)
            << "no temporary file left behind";
    }
}

TEST(CopyCompressedFile, FilesMadeByMscompress) {
    // 5000 is larger than the 4096-byte window of the format and 70001 is larger than 65536, so
    // back references and long sizes both come into play; 0 covers the empty file.
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{16}, std::size_t{5000}, std::size_t{70001}}) {
        SCOPED_TRACE(size);
        InstallerFixture f;
        const std::string data = pattern(size);
        const std::string plain = f.writeSource("TALOXE.EXE", data);
        // Needs mscompress on the path; without it the command fails and the test stops here. The
        // tool adds an underscore to the full name, so the result is renamed to the .EX_ form the
        // installer is given.
        ASSERT_EQ(std::system(("mscompress '" + plain + "' 2>/dev/null").c_str()), 0);
        fs::rename(plain + "_", f.temp.path() / "src/TALOXE.EX_");
        f.installer.CopyCompressedFile(f.sourceFolder() + "TALOXE.EX_",
                                       ShortString("C:\\TALOXE.EXE"));
        EXPECT_EQ(bytesOf(f.onDrive('C', "TALOXE.EXE")), data);
    }
}

} // namespace
} // namespace talora
