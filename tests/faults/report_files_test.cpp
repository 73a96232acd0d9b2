// Reports that never lie: a PDF takes its report's name only when the job
// has ended well. A file-size limit, a folder the teacher may not write, a
// full disk or a kill -9 in the middle of a class leaves no cut or empty PDF
// under a report's name, and the reason is told in French. The real program,
// in a child process.
#include "folder_listings.h"
#include "sample_class.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace talora;
using namespace talora::testing;
namespace fs = std::filesystem;

namespace {

struct Limits {
    rlim_t fileSizeBytes = RLIM_INFINITY;
    bool asNobody = false;
};

// Starts talovue with args; its standard error goes to errFile.
pid_t start(const std::vector<std::string>& args, const std::string& errFile, Limits limits) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        ::dup2(err, 2);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        if (limits.fileSizeBytes != RLIM_INFINITY) {
            const rlimit limit{limits.fileSizeBytes, limits.fileSizeBytes};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (limits.asNobody && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(98);
        }
        std::vector<char*> argv{const_cast<char*>(TALOVUE_BINARY)};
        for (const auto& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::execv(TALOVUE_BINARY, argv.data());
        ::_exit(97);
    }
    return child;
}

int finish(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct Class {
    TempFolder folder;
    TempFolder out;
    explicit Class(int extraSheets = 0) {
        for (const auto& file : samples::sampleClass()) {
            folder.write(file.name, file.bytes);
        }
        for (int i = 0; i < extraSheets; ++i) {
            samples::Sheet sheet{.pupil = "Eleve " + std::to_string(i), .questionnaire = "GEO.QCM"};
            sheet.answers = std::string(10, samples::ticks({1}));
            folder.write("X" + std::to_string(i) + ".REP", samples::answerFile(sheet));
        }
        fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read |
                                           fs::perms::group_exec | fs::perms::others_read |
                                           fs::perms::others_exec);
    }
    [[nodiscard]] std::string qcm() const { return folder.prefix() + "GEO.QCM"; }
    [[nodiscard]] std::string printer() const { return "pdf:" + out.path().string(); }
    [[nodiscard]] std::string errFile() const { return folder.prefix() + "stderr.txt"; }
    int printAll(Limits limits = {}) const {
        return finish(start({"--print-all", qcm(), "--printer", printer()}, errFile(), limits));
    }
    [[nodiscard]] std::vector<std::string> errLines() const {
        std::vector<std::string> lines;
        std::istringstream in(readText(errFile()));
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    [[nodiscard]] std::vector<std::string> outNames() const { return namesIn(out.path()); }
};

// Every report failed with the reason on the line after the box.
void expectEveryReportFailedBecause(const Class& c, const std::string& reason) {
    const auto lines = c.errLines();
    ASSERT_EQ(lines.size(), 16u) << readText(c.errFile()); // eight reports, two lines each
    for (std::size_t i = 0; i < lines.size(); i += 2) {
        EXPECT_EQ(lines[i], "TALOVUE: Erreur dans la procédure \"Corrige_Imprime\"");
        EXPECT_EQ(lines[i + 1].rfind("Impossible ", 0), 0u) << lines[i + 1];
        EXPECT_NE(lines[i + 1].find(" : " + reason + "."), std::string::npos) << lines[i + 1];
    }
}

bool completePdf(const fs::path& file) {
    const std::string bytes = readText(file);
    return bytes.rfind("%PDF-", 0) == 0 &&
           bytes.find("%%EOF", bytes.size() - 8) != std::string::npos;
}

} // namespace

TEST(ReportFiles, AFileSizeLimitIsAWriteFailureToldAndLeavesNoFile) {
    const Class c;
    EXPECT_EQ(c.printAll({.fileSizeBytes = 8 * 1024}), 1); // not killed by SIGXFSZ
    expectEveryReportFailedBecause(c, "le fichier dépasse la taille permise");
    EXPECT_EQ(c.outNames(), std::vector<std::string>{});
    EXPECT_NE(c.errLines()[1].find(c.out.prefix()), std::string::npos); // the file it meant
}

TEST(ReportFiles, AFolderTheTeacherMayNotWriteIsToldAndLeavesNoFile) {
    const Class c;
    fs::permissions(c.out.path(), fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
    EXPECT_EQ(c.printAll({.asNobody = true}), 1);
    expectEveryReportFailedBecause(c, "accès refusé (le dossier est peut-être en lecture seule)");
    EXPECT_EQ(c.outNames(), std::vector<std::string>{});
}

TEST(ReportFiles, AFullDiskKeepsOnlyWholeReports) {
    const Class c;
    if (::geteuid() != 0 ||
        ::mount("tmpfs", c.out.path().c_str(), "tmpfs", 0, "size=40k,mode=0755") != 0) {
        GTEST_SKIP() << "a small tmpfs needs mount rights";
    }
    const int status = c.printAll();
    const auto names = c.outNames();
    for (const auto& name : names) {
        EXPECT_TRUE(completePdf(c.out.path() / name)) << name;
        EXPECT_EQ(name.rfind(".talora-", 0), std::string::npos) << name;
    }
    const auto lines = c.errLines();
    ::umount(c.out.path().c_str());
    EXPECT_EQ(status, 1);
    EXPECT_LT(names.size(), 8u);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.size(), 2 * (8 - names.size()));
    EXPECT_NE(lines[1].find(" : le disque est plein."), std::string::npos) << lines[1];
}

TEST(ReportFiles, KillNineMidClassLeavesOnlyWholeReportsAndTheNextRunCleansUp) {
    const Class c(150);
    const pid_t child = start({"--print-all", c.qcm(), "--printer", c.printer()}, c.errFile(), {});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (c.outNames().size() < 5 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::kill(child, SIGKILL);
    EXPECT_EQ(finish(child), 128 + SIGKILL);
    const auto names = c.outNames();
    EXPECT_GE(names.size(), 5u);
    EXPECT_LT(names.size(), 158u) << "the run ended before the kill";
    for (const auto& name : names) {
        EXPECT_TRUE(name.size() > 4 && name.substr(name.size() - 4) == ".pdf") << name;
        EXPECT_TRUE(completePdf(c.out.path() / name)) << name;
    }

    // A temporary left by a run that died (where the disk cannot hold
    // unnamed files): the next run removes it, and leaves none of its own.
    c.out.write(".talora-AbC123", "%PDF-1.4 cut");
    const int status = finish(
        start({"--print", c.qcm(), c.folder.prefix() + "BRUNO.REP", "--printer", c.printer()},
              c.errFile(), {}));
    EXPECT_EQ(status, 0) << readText(c.errFile());
    const auto after = c.outNames();
    EXPECT_EQ(after.size(), names.size() + 1);
    for (const auto& name : after) {
        EXPECT_EQ(name.rfind(".talora-", 0), std::string::npos) << name;
    }
}

// The whole class in one PDF: while the run goes on the file is written
// unnamed, so a kill -9 in the middle leaves nothing at all in the folder,
// and the next run delivers its file and no temporary beside it.
TEST(ReportFiles, KillNineMidClassIntoOnePdfKeepsTheLastFileAndTheNextRunReplacesIt) {
    const Class c(400); // a file of some megabytes: a long run to cut
    const auto file = c.out.path() / "classe.pdf";
    const std::string printer = "pdffile:" + file.string();
    c.out.write("classe.pdf", "last week's");
    const pid_t child = start({"--print-all", c.qcm(), "--printer", printer}, c.errFile(), {});
    // Mid-run: the child holds a file of the folder open, with pages in it.
    const auto writing = [&] {
        std::error_code ec;
        const fs::path fds = "/proc/" + std::to_string(child) + "/fd";
        for (const auto& fd : fs::directory_iterator(fds, ec)) {
            const auto target = fs::read_symlink(fd.path(), ec).string();
            struct stat info {};
            if (target.rfind(c.out.path().string() + "/", 0) == 0 &&
                ::stat(fd.path().c_str(), &info) == 0 && info.st_size > 32 * 1024) {
                return true;
            }
        }
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!writing() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(writing()) << "the run never wrote its file, or ended first";
    ::kill(child, SIGKILL);
    EXPECT_EQ(finish(child), 128 + SIGKILL);
    EXPECT_EQ(readText(file), "last week's");
    // Where the disk cannot hold unnamed files, only the hidden temporary.
    for (const auto& name : c.outNames()) {
        EXPECT_TRUE(name == "classe.pdf" || name.rfind(".talora-", 0) == 0) << name;
    }

    c.out.write(".talora-AbC123", "%PDF-1.4 cut");
    const int status =
        finish(start({"--print-all", c.qcm(), "--printer", printer}, c.errFile(), {}));
    EXPECT_EQ(status, 0) << readText(c.errFile());
    EXPECT_EQ(c.outNames(), std::vector<std::string>{"classe.pdf"});
    EXPECT_TRUE(completePdf(file));
}

// A teacher keeps one reports folder all year: a run lists it once (to clear
// the temporaries of a run that died), not once per report, so that printing
// into a folder of thousands of earlier reports costs what it costs in an
// empty one. The earlier reports are never touched.
TEST(ReportFiles, AFolderOfAYearsReportsIsListedOncePerRun) {
    const Class c;
    constexpr int Earlier = 5000;
    for (int i = 1; i <= Earlier; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "%04d-Eleve %d.pdf", i, i);
        const int fd = ::open((c.out.prefix() + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0) << name;
        ::close(fd);
    }
    c.out.write(".talora-AbC123", "%PDF-1.4 cut"); // left by a run that died
    FolderListings listings(c.out.path());
    if (!listings.valid()) {
        GTEST_SKIP() << "inotify is refused here";
    }
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(c.printAll(), 0) << readText(c.errFile());
        EXPECT_EQ(listings.take(), 1);
    }
    EXPECT_EQ(finish(start(
                  {"--print", c.qcm(), c.folder.prefix() + "BRUNO.REP", "--printer", c.printer()},
                  c.errFile(), {})),
              0);
    EXPECT_EQ(listings.take(), 1);
    const auto names = c.outNames();
    EXPECT_EQ(names.size(), static_cast<std::size_t>(Earlier + 2 * 8 + 1));
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& n) { return n.rfind(".talora-", 0) == 0; }),
              0);
    EXPECT_EQ(readText(c.out.path() / "0001-Eleve 1.pdf"), "");
}
