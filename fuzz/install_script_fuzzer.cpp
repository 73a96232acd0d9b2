// The installation script interpreter over any script, on a sandboxed drive
// map: drive A (removable) is a diskette folder holding a few files, drive C
// a fresh folder, and the program menu's folders lie in the same temporary
// folder. Every folder the run creates, every file it writes and every file
// the copies create must lie on drive C; every menu entry it writes must be
// a well-formed desktop entry or menu. A run ends normally or by one of the
// installer's own errors, never otherwise.
#include "fuzz_support.h"
#include "installer.h"
#include "xdg_program_manager.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace talora;
using namespace talora::fuzzing;
namespace fs = std::filesystem;

namespace {

// Thrown by the diskette clock when the label can never appear (the prompt
// would come back for ever).
struct GiveUp {};

struct Sandbox {
    fs::path root, a, c, prog, data, config;
};

const Sandbox& sandbox() {
    static const Sandbox box = [] {
        const fs::path base =
            fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "talora-script-fuzz-XXXXXX").string();
        FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
        Sandbox s;
        s.root = pattern;
        s.a = s.root / "a";
        s.c = s.root / "c";
        s.prog = s.root / "prog";
        s.data = s.root / "xdg-data";
        s.config = s.root / "xdg-config";
        fs::create_directories(s.a / "SOUS");
        fs::create_directories(s.prog);
        // The diskette: a compressed file, a plain one, one in a folder.
        const std::string header("SZDD\x88\xF0\x27\x33"
                                 "A"
                                 "E\x05\0\0\0",
                                 14);
        writeFile(s.a / "TALOVUE.EX_", header + std::string("\xFF"
                                                            "MZ\x90\0\x03",
                                                            6));
        writeFile(s.a / "LISEZMOI.TXT", "Lisez-moi\r\n");
        writeFile(s.a / "SOUS" / "GEO.QC_", header + std::string("\x1F"
                                                                 "abcde",
                                                                 6));
        writeFile(s.prog / "TALOSET.EXE", "MZ");
        return s;
    }();
    return box;
}

bool lexicallyUnder(const std::string& path, const fs::path& folder) {
    const std::string normal = fs::path(path).lexically_normal().string();
    const std::string top = folder.string();
    return normal == top || normal.rfind(top + "/", 0) == 0;
}

// The host's drives, with every change checked to stay on drive C, and
// diskette labels that are always there once asked for.
class SandboxDrives final : public DriveSystem {
public:
    explicit SandboxDrives(DriveMap map) : host_(std::move(map)) {}
    std::optional<DriveType> driveType(char letter) const override {
        return host_.driveType(letter);
    }
    std::int64_t freeSpace(char letter) const override { return host_.freeSpace(letter); }
    int createFolder(std::string_view dosPath) override {
        const auto path = host_.hostPath(dosPath);
        if (path) {
            FUZZ_CHECK(lexicallyUnder(*path, sandbox().c));
        }
        return host_.createFolder(dosPath);
    }
    bool fileExists(std::string_view dosPath) const override {
        const auto path = host_.hostPath(dosPath);
        if (path && fs::path(*path).filename().string().rfind("DISK.", 0) == 0 &&
            lexicallyUnder(*path, sandbox().a)) {
            return true; // the next diskette is in the drive
        }
        return host_.fileExists(dosPath);
    }
    std::optional<std::string> hostPath(std::string_view dosPath) const override {
        const auto path = host_.hostPath(dosPath);
        if (path) {
            FUZZ_CHECK(lexicallyUnder(*path, sandbox().root));
        }
        return path;
    }

private:
    HostDrives host_;
};

class SandboxFiles final : public InstallerFiles {
public:
    std::unique_ptr<ReadableFile> openForReading(const std::string& path) override {
        FUZZ_CHECK(lexicallyUnder(path, sandbox().root));
        return host_.openForReading(path);
    }
    std::unique_ptr<WritableFile> createForWriting(const std::string& path) override {
        FUZZ_CHECK(lexicallyUnder(path, sandbox().c));
        return host_.createForWriting(path);
    }
    bool sameFile(const std::string& a, const std::string& b) override {
        return host_.sameFile(a, b);
    }

private:
    HostInstallerFiles host_;
};

class SandboxLz final : public LzLibrary {
public:
    int start() override { return lz_.start(); }
    int openFile(const std::string& path, LzOpenStyle style) override {
        FUZZ_CHECK(lexicallyUnder(path, style == LzOpenStyle::Create ? sandbox().c : sandbox().a));
        return lz_.openFile(path, style);
    }
    std::int64_t copyFile(int source, int target) override { return lz_.copyFile(source, target); }
    bool close(int handle) override { return lz_.close(handle); }
    void done() override { lz_.done(); }

private:
    MspackLz lz_;
};

class NoCursor final : public ScreenCursor {
public:
    void set(CursorShape) override {}
};
class CheckedProgress final : public ProgressBar {
public:
    void show(int percent) override { FUZZ_CHECK(percent >= 0 && percent <= 100); }
};
class PatientClock final : public DisketteClock {
public:
    void beforeRepeat() override {
        if (++repeats > 2) {
            throw GiveUp{};
        }
    }
    int repeats = 0;
};

// Every line of a desktop entry is a known key: nothing the script says can
// add a key of its own.
void checkDesktopEntry(const std::string& entry) {
    std::istringstream lines(entry);
    std::string line;
    while (std::getline(lines, line)) {
        const bool known = line == "[Desktop Entry]" || line.rfind("Type=", 0) == 0 ||
                           line.rfind("Name=", 0) == 0 || line.rfind("Exec=", 0) == 0 ||
                           line.rfind("Path=", 0) == 0 || line == "Terminal=false";
        FUZZ_CHECK(known);
        FUZZ_CHECK(line.find('\r') == std::string::npos);
    }
}

void checkMenu(const std::string& menu) {
    // One group, its directory, its items: the script's text cannot open an
    // element of its own.
    std::size_t opened = 0;
    for (std::size_t at = menu.find('<'); at != std::string::npos; at = menu.find('<', at + 1)) {
        ++opened;
    }
    std::size_t filenames = 0;
    for (std::size_t at = menu.find("<Filename>"); at != std::string::npos;
         at = menu.find("<Filename>", at + 1)) {
        ++filenames;
    }
    // <!DOCTYPE, Menu, Name, /Name, Menu, Name, /Name, Directory, /Directory,
    // Include, /Include, /Menu, /Menu, then two per item.
    FUZZ_CHECK(opened == 13 + 2 * filenames);
}

void checkMenuFolders() {
    const Sandbox& s = sandbox();
    for (const fs::path& top : {s.data, s.config}) {
        if (!fs::exists(top)) {
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(top)) {
            if (!entry.is_regular_file()) {
                continue;
            }
            const std::string name = entry.path().filename().string();
            FUZZ_CHECK(name.rfind("talora-", 0) == 0); // no temporary file left
            const std::string bytes = readFile(entry.path());
            if (entry.path().extension() == ".menu") {
                checkMenu(bytes);
            } else {
                checkDesktopEntry(bytes);
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Sandbox& s = sandbox();
    fs::remove_all(s.c);
    fs::remove_all(s.data);
    fs::remove_all(s.config);
    fs::create_directories(s.c);
    writeFile(s.prog / "TALOSET.INF", std::string_view(reinterpret_cast<const char*>(data), size));

    DriveMap map;
    map.set('A', Drive{s.a.string(), DriveType::Removable});
    map.set('C', Drive{s.c.string(), DriveType::Fixed});
    SandboxDrives drives(std::move(map));
    SandboxFiles files;
    SandboxLz lz;
    CountingBoxes boxes;
    NoCursor cursor;
    CheckedProgress progress;
    PatientClock clock;
    auto service = std::make_unique<XdgProgramManager>(
        XdgFolders{s.data.string(), s.config.string()},
        [&drives](std::string_view dosPath) { return drives.hostPath(dosPath); });
    ProgmanConversation conversation(std::move(service));
    InstallerServices services{boxes,
                               cursor,
                               progress,
                               clock,
                               drives,
                               lz,
                               conversation,
                               files,
                               (s.prog / "TALOSET.EXE").string(),
                               {}};
    openProgramManagerConversation(conversation);
    Installer installer(services, ShortString("A:\\"));
    FUZZ_CHECK(drives.createFolder("C:\\TALORA") == folder_code::Created);
    try {
        installer.RunInstallScript(installer.SourceFolder(), 'C');
    } catch (const EInstallAbort&) {
    } catch (const EInOutError&) {
    } catch (const EConvertError&) {
    } catch (const GiveUp&) {
    }
    checkMenuFolders();
    // The diskette is never written to.
    FUZZ_CHECK(readFile(s.a / "LISEZMOI.TXT") == "Lisez-moi\r\n");
    return 0;
}
