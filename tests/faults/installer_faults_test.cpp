// What a user installing from diskettes meets: the diskette taken out in the
// middle of a copy, a target disk that fills up, a program menu folder that
// cannot be written. The run reports its outcome truthfully, and no file is
// left at its target half-written as if it had been copied.
#include "installer_fixture.h"
#include "xdg_program_manager.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace talora;
using namespace talora::testing;
namespace fs = std::filesystem;

namespace {

using Texts = std::vector<std::string>;

std::string pattern(std::size_t size) {
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        out[i] = static_cast<char>((i * 131 + i / 4096) & 0xFF);
    }
    return out;
}

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Files left in a folder tree under a temporary name.
Texts temporaries(const fs::path& top) {
    Texts out;
    for (const auto& entry : fs::recursive_directory_iterator(top)) {
        const std::string name = entry.path().filename().string();
        // Unfinished copies, kept earlier files, the run's journal.
        if (name.rfind(".talora-", 0) == 0 || name.rfind(".taloset-", 0) == 0 ||
            name == ".TALOSET.JNL") {
            out.push_back(entry.path().string());
        }
    }
    return out;
}

// The host's files; after the first mebibyte read from the diskette folder
// the diskette is gone: the folder disappears and every later read fails, as
// on a drive whose medium was taken out.
class VanishingDiskette final : public InstallerFiles {
public:
    explicit VanishingDiskette(fs::path diskette) : diskette_(std::move(diskette)) {}

    std::unique_ptr<ReadableFile> openForReading(const std::string& path) override {
        auto real = host_.openForReading(path);
        if (!real || path.rfind(diskette_.string(), 0) != 0) {
            return real;
        }
        return std::make_unique<Reader>(std::move(real), diskette_);
    }
    std::unique_ptr<WritableFile> createForWriting(const std::string& path) override {
        return host_.createForWriting(path);
    }
    bool sameFile(const std::string& a, const std::string& b) override {
        return host_.sameFile(a, b);
    }

private:
    class Reader final : public ReadableFile {
    public:
        Reader(std::unique_ptr<ReadableFile> real, fs::path diskette)
            : real_(std::move(real)), diskette_(std::move(diskette)) {}
        std::optional<std::size_t> read(std::span<std::uint8_t> buffer) override {
            if (given_ >= 1024 * 1024) {
                fs::remove_all(diskette_);
                return std::nullopt;
            }
            const auto n = real_->read(buffer);
            given_ += n.value_or(0);
            return n;
        }
        bool close() override { return real_->close(); }

    private:
        std::unique_ptr<ReadableFile> real_;
        fs::path diskette_;
        std::size_t given_ = 0;
    };

    fs::path diskette_;
    HostInstallerFiles host_;
};

// The fixture's stand-ins with other files and another program menu.
struct Rig {
    Rig(InstallerFixture& f, InstallerFiles& files, DdeConversation& conversation)
        : services{f.boxes,
                   f.cursor,
                   f.progress,
                   f.clock,
                   f.drives,
                   f.lz,
                   conversation,
                   files,
                   f.services.programFile,
                   {}},
          installer(services, f.sourceFolder()) {}
    InstallerServices services;
    Installer installer;
};

const MessageBoxRequest Failed{BoxIcon::Error, "Erreur", "Erreur à l'installation"};
const MessageBoxRequest Completed{BoxIcon::Information, "Information", "Installation terminée"};

} // namespace

TEST(InstallerFaults, TheDisketteTakenOutDuringAPlainCopy) {
    InstallerFixture f;
    f.writeSource("LISEZMOI.TXT", "lisez-moi");
    f.writeSource("GROS.DAT", pattern(3 * 1024 * 1024));
    f.writeScript("[FICHIER]\r\n@_LISEZMOI.TXT \\TALORA\\LISEZMOI.TXT\r\n"
                  "[FICHIER]\r\n@_GROS.DAT \\TALORA\\GROS.DAT\r\n");
    VanishingDiskette files(f.temp.path() / "src");
    RecordingConversation conversation;
    Rig rig(f, files, conversation);
    // The script itself lies beside the program, not on the diskette.
    EXPECT_EQ(rig.installer.Button1Click('C', 0), InstallOutcome::Failed);
    EXPECT_EQ(f.boxes.boxes, std::vector<MessageBoxRequest>{Failed});
    // The first file had been copied whole before the diskette went; the
    // run that failed takes it back with everything else it wrote.
    EXPECT_FALSE(fs::exists(f.onDrive('C', "TALORA")));
    // The second is not left behind cut short under its name.
    const fs::path cut = f.onDrive('C', "TALORA/GROS.DAT");
    EXPECT_FALSE(fs::exists(cut) && fs::file_size(cut) < 3 * 1024 * 1024)
        << "a copy cut short stands at the target";
    EXPECT_EQ(temporaries(f.temp.path() / "c"), Texts{});
}

TEST(InstallerFaults, TheDisketteFolderGoneBetweenTwoExpandedFiles) {
    InstallerFixture f;
    f.writeSource("UN.EX_", szddLiterals("premier fichier"));
    f.writeSource("DEUX.EX_", szddLiterals("second fichier"));
    f.writeScript("[FICHIER]\r\n_UN.EX_ \\TALORA\\UN.EXE\r\n"
                  "[FICHIER]\r\n_DEUX.EX_ \\TALORA\\DEUX.EXE\r\n");
    // The diskette goes while the first file is being expanded.
    f.lz.duringCopy = [&] { fs::remove_all(f.temp.path() / "src"); };
    EXPECT_EQ(f.installer.Button1Click('C', 0), InstallOutcome::Failed);
    EXPECT_EQ(f.boxes.boxes, std::vector<MessageBoxRequest>{Failed});
    // The first file, copied whole, is taken back with the folder.
    EXPECT_FALSE(fs::exists(f.onDrive('C', "TALORA/UN.EXE")));
    EXPECT_FALSE(fs::exists(f.onDrive('C', "TALORA/DEUX.EXE")));
    EXPECT_EQ(temporaries(f.temp.path() / "c"), Texts{});
}

namespace {
// Runs body in a child process whose files cannot grow beyond `limit` bytes:
// writes past it fail (EFBIG), as on a disk that is full. The exit status.
int withFullDisk(std::size_t limit, const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0) {
            ::_exit(98);
        }
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}
} // namespace

TEST(InstallerFaults, AFullTargetDiskFailsTheRunAndLeavesNoCutFile) {
    struct Case {
        const char* name;
        const char* entry;
    };
    const Case cases[] = {
        {"expanded copy", "[FICHIER]\r\n_GROS.EX_ \\TALORA\\GROS.EXE\r\n"},
        {"plain copy", "[FICHIER]\r\n@_GROS.EX_ \\TALORA\\GROS.EXE\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallerFixture f;
        f.writeSource("GROS.EX_", szddLiterals(pattern(2 * 1024 * 1024)));
        f.writeScript(c.entry);
        const int result = withFullDisk(256 * 1024, [&] {
            if (f.installer.Button1Click('C', 0) != InstallOutcome::Failed) {
                return 1;
            }
            if (f.boxes.boxes != std::vector<MessageBoxRequest>{Failed}) {
                return 2;
            }
            return 0;
        });
        EXPECT_EQ(result, 0);
        const fs::path target = f.onDrive('C', "TALORA/GROS.EXE");
        EXPECT_FALSE(fs::exists(target))
            << "a cut file stands at the target, "
            << (fs::exists(target) ? fs::file_size(target) : 0) << " bytes";
        EXPECT_EQ(temporaries(f.temp.path() / "c"), Texts{});
    }
}

TEST(InstallerFaults, AnUnwritableMenuFolderNeverFailsTheInstallation) {
    struct Case {
        const char* name;
        const char* blocked; // made a plain file where the service needs a folder
    };
    const Case cases[] = {
        {"no desktop entries", "data/applications"},
        {"no menus", "config/menus"},
        {"no menu folders at all", "data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallerFixture f;
        f.writeSource("TALOVUE.EX_", szddLiterals("programme"));
        f.writeScript("[FICHIER]\r\n_TALOVUE.EX_ \\TALORA\\TALOVUE.EXE\r\n"
                      "[GROUPE]\r\nTALORA\r\n[ITEM]\r\nTALOVUE.EXE\r\n");
        const fs::path menus = f.temp.path() / "menus";
        fs::create_directories(menus / "config");
        fs::create_directories(menus / "data");
        fs::remove_all(menus / c.blocked);
        std::ofstream(menus / c.blocked) << "not a folder";
        auto service = std::make_unique<XdgProgramManager>(
            XdgFolders{(menus / "data").string(), (menus / "config").string()},
            [&f](std::string_view dosPath) { return f.drives.hostPath(dosPath); });
        ProgmanConversation conversation(std::move(service));
        openProgramManagerConversation(conversation);
        Rig rig(f, f.files, conversation);
        EXPECT_EQ(rig.installer.Button1Click('C', 0), InstallOutcome::Completed);
        EXPECT_EQ(f.boxes.boxes, std::vector<MessageBoxRequest>{Completed});
        EXPECT_EQ(contents(f.onDrive('C', "TALORA/TALOVUE.EXE")), "programme");
        EXPECT_EQ(temporaries(menus), Texts{});
        // A menu that was written lists only entries that exist.
        const fs::path menu = menus / "config/menus/applications-merged/talora-TALORA.menu";
        if (fs::exists(menu)) {
            const std::string text = contents(menu);
            const bool listsItem = text.find("talora-TALOVUE.desktop") != std::string::npos;
            EXPECT_EQ(listsItem, fs::exists(menus / "data/applications/talora-TALOVUE.desktop"));
        }
    }
}
