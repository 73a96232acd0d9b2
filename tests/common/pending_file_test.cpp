// A file being written takes its name only when whole, and an interrupted
// one leaves nothing behind under any name.

#include "interruption.h"
#include "pending_file.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace talora::hostio {
namespace {

using testing::namesIn;
using testing::readText;
using testing::TempFolder;
namespace fs = std::filesystem;

// False means that the write failed; file.error() then holds the errno value.
bool writeText(PendingFile& file, std::string_view text) {
    return file.write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// Runs the body in a child process; its exit status, or 128 + the signal
// that ended it.
int inChild(const std::function<int()>& body) {
    // The child leaves by _exit, so it does not run the destructors of the test's objects, and the
    // TempFolder stays for the parent to look at. Expectations inside the body would not reach the
    // parent's result: the body has to speak through its return value.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Only the low 8 bits of the body's result come back. A child ended by SIGKILL, signal 9,
    // gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(PendingFile, TakesItsNameOnlyWhenPlaced) {
    TempFolder temp;
    temp.write("GEO.QCM", "ancien");
    auto file = PendingFile::create(temp.prefix() + "GEO.QCM");
    ASSERT_NE(file, nullptr);
    // Holds only if the temporary folder lies on a file system that can make a file without a
    // name.
    EXPECT_TRUE(file->unnamed()) << "tmpfs and ext4 make unnamed files";
    ASSERT_TRUE(writeText(*file, "nouveau"));
    // Until place is called the old content stays readable, and the new bytes show under no name
    // in the folder.
    EXPECT_EQ(readText(temp.path() / "GEO.QCM"), "ancien");
    EXPECT_EQ(namesIn(temp.path()), std::vector<std::string>{"GEO.QCM"});
    EXPECT_EQ(file->place(), PlaceResult::Placed);
    EXPECT_EQ(readText(temp.path() / "GEO.QCM"), "nouveau");
    EXPECT_EQ(namesIn(temp.path()), std::vector<std::string>{"GEO.QCM"});
}

TEST(PendingFile, KillNineInTheMiddleLeavesNothingUnderAnyName) {
    TempFolder temp;
    temp.write("TALOVUE", "ancien");
    // SIGKILL cannot be caught, so neither a handler nor a destructor of the child can tidy up.
    // The folder has to be in order at each moment of the writing.
    const int status = inChild([&] {
        auto file = PendingFile::create(temp.prefix() + "TALOVUE");
        const std::string block(1 << 20, 'x');
        // Up to 8 MiB are written. Should create fail, the loop is skipped and the kill still
        // comes.
        for (int i = 0; i < 8 && file; ++i) {
            writeText(*file, block);
        }
        ::raise(SIGKILL);
        return 0;
    });
    EXPECT_EQ(status, 128 + SIGKILL);
    EXPECT_EQ(namesIn(temp.path()), std::vector<std::string>{"TALOVUE"});
    EXPECT_EQ(readText(temp.path() / "TALOVUE"), "ancien");
}

TEST(PendingFile, AContentThatDiffersIsNeverPlaced) {
    TempFolder temp;
    temp.write("A.TXT", "ancien");
    // Builds the size and SHA-256 that place compares with what was written.
    const auto checkOf = [](std::string_view text) {
        Sha256 hash;
        hash.update(text);
        return ContentCheck{text.size(), hash.finish()};
    };
    struct Case {
        std::string_view written;
        PlaceResult result;
    };
    // "nouveaU" has the right size, so only the hash tells it apart; "nouvea" is a byte short.
    for (const Case c :
         {Case{"nouveau", PlaceResult::Placed}, Case{"nouveaU", PlaceResult::ContentDiffers},
          Case{"nouvea", PlaceResult::ContentDiffers}}) {
        SCOPED_TRACE(c.written);
        // Each round starts from the old content again, since the first one replaces it.
        temp.write("A.TXT", "ancien");
        auto file = PendingFile::create(temp.prefix() + "A.TXT");
        ASSERT_NE(file, nullptr);
        file->expect(checkOf("nouveau"));
        ASSERT_TRUE(writeText(*file, c.written));
        EXPECT_EQ(file->place(), c.result);
        EXPECT_EQ(readText(temp.path() / "A.TXT"),
                  c.result == PlaceResult::Placed ? "nouveau" : "ancien");
        EXPECT_EQ(namesIn(temp.path()), std::vector<std::string>{"A.TXT"});
    }
}

TEST(PendingFile, HiddenFilesLeftByADeadRunAreRemovedByTheNextOne) {
    TempFolder temp;
    // The first and third names have six characters after the dash, the second has seven.
    temp.write(".talora-Ab12Cd", std::string(5000, 'x')); // a run that died
    temp.write(".talora-notours", "kept");                // not one of our names
    temp.write(".talora-Zz99Yy", "in use");               // another run still writing
    const int busy = ::open((temp.prefix() + ".talora-Zz99Yy").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(busy, 0);
    // The lock is what sets this file apart from .talora-Ab12Cd, whose name has the same form: a
    // file that someone holds locked is not stale.
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);
    // flock locks belong to the open file: the check runs in another process.
    const int removed = inChild([&] { return removeStaleTemporaries(temp.path().string()); });
    EXPECT_EQ(removed, 1);
    ::close(busy);
    EXPECT_EQ(namesIn(temp.path()),
              (std::vector<std::string>{".talora-Zz99Yy", ".talora-notours"}));
    // Making a file in the folder does the same.
    auto file = PendingFile::create(temp.prefix() + "B.TXT");
    ASSERT_NE(file, nullptr);
    // The close above released the lock, so create now removes .talora-Zz99Yy too. B.TXT is not
    // listed because it has not been placed.
    EXPECT_EQ(namesIn(temp.path()), std::vector<std::string>{".talora-notours"});
}

TEST(PendingFile, AFileSizeLimitIsAWriteFailureNotTheEndOfTheProgram) {
    TempFolder temp;
    const int status = inChild([&] {
        const InterruptGuard guard; // SIGXFSZ ignored meanwhile
        // The limit applies to the whole process, and the lowered hard limit cannot be raised
        // again without privilege, hence the child.
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        auto file = PendingFile::create(temp.prefix() + "BIG.BIN");
        if (!file) {
            return 10;
        }
        // The limit falls inside the block: at most 4096 of the 10000 bytes fit, and that must
        // count as a failure. The statuses 10 to 13 tell the parent which step went wrong.
        if (writeText(*file, std::string(10000, 'x'))) {
            return 11;
        }
        if (file->error() != EFBIG) {
            return 12;
        }
        return file->place() == PlaceResult::Failed ? 0 : 13;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(namesIn(temp.path()), std::vector<std::string>{});
}

TEST(PendingFile, AnInterruptionFailsTheNextWrite) {
    TempFolder temp;
    // Must exist before the raise below, since SIGTERM by default ends the process.
    const InterruptGuard guard;
    auto file = PendingFile::create(temp.prefix() + "A.TXT");
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(writeText(*file, "début"));
    // raise returns only after the handler has run, so the request is already visible on the next
    // line.
    std::raise(SIGTERM);
    EXPECT_TRUE(interruptRequested());
    EXPECT_FALSE(writeText(*file, "suite"));
    EXPECT_EQ(file->error(), EINTR);
    // After a failed write the shorter content must not take the name.
    EXPECT_EQ(file->place(), PlaceResult::Failed);
    EXPECT_EQ(namesIn(temp.path()), std::vector<std::string>{});
}

} // namespace
} // namespace talora::hostio
