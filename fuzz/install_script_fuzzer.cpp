// The installation script interpreter over any script, on a sandboxed drive
// map: drive A (removable) is a diskette folder holding a few files, drive C
// a fresh folder, and the program menu's folders lie in the same temporary
// folder. Every folder the run creates, every file it writes and every file
// the copies create must lie on drive C; every menu entry it writes must be
// a well-formed desktop entry or menu. A run ends normally or by one of the
// installer's own errors, never otherwise.
//
// Checked on the real files after each run: nothing outside drive C and the
// menu folders changed, not even through the symbolic link that drive C
// holds to a folder outside it; every file on drive C holds exactly the
// bytes of one source file (as it is, or expanded); no temporary file is
// left anywhere; every menu entry's command parses back to the host path of
// its item, computed here apart from the drive map.
//
// Input: byte 0 chooses the source folder ("A:\", "A:", the diskette's host
// folder with or without its "/"), the rest is the script.
#include "ansi.h"
#include "drive_map.h"
#include "fuzz_support.h"
#include "installer.h"
#include "xdg_program_manager.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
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
    fs::path root, a, c, prog, data, config, outside;
};

// The bytes of the diskette's files, and what each gives once expanded.
const std::string SzddHeader("SZDD\x88\xF0\x27\x33"
                             "A"
                             "E\x05\0\0\0",
                             14);
const std::string ProgramBytes("MZ\x90\0\x03", 5);
const std::string ProgramFile = SzddHeader + "\xFF" + ProgramBytes;
const std::string ReadMe = "Lisez-moi\r\n";
const std::string GeoBytes = "abcde";
const std::string GeoFile = SzddHeader + "\x1F" + GeoBytes;
const std::string Sentinel = "ne pas toucher\n";

const Sandbox& sandbox() {
    static const Sandbox box = [] {
        Sandbox s;
        s.root = makeSandbox("script");
        s.a = s.root / "a";
        s.c = s.root / "c";
        s.prog = s.root / "prog";
        s.data = s.root / "xdg-data";
        s.config = s.root / "xdg-config";
        s.outside = s.root / "outside";
        fs::create_directories(s.a / "SOUS");
        fs::create_directories(s.prog);
        fs::create_directories(s.outside);
        // The diskette: a compressed file, a plain one, one in a folder.
        writeFile(s.a / "TALOVUE.EX_", ProgramFile);
        writeFile(s.a / "LISEZMOI.TXT", ReadMe);
        writeFile(s.a / "SOUS" / "GEO.QC_", GeoFile);
        writeFile(s.prog / "TALOSET.EXE", "MZ");
        writeFile(s.outside / "GARDE.TXT", Sentinel);
        return s;
    }();
    return box;
}

// Whether this run's source folder is a host folder rather than drive A.
bool& hostSource() {
    static bool host = false;
    return host;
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
        FUZZ_CHECK(hostSource() || lexicallyUnder(path, sandbox().root));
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
        if (style == LzOpenStyle::Create) {
            FUZZ_CHECK(lexicallyUnder(path, sandbox().c));
        } else {
            // A diskette named by its drive letter is read within it; a host
            // folder has no top, and its script may read beside it.
            FUZZ_CHECK(hostSource() || lexicallyUnder(path, sandbox().a));
        }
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
// add a key of its own (the window's class comes from the program's fixed
// texts).
void checkDesktopEntry(const std::string& entry) {
    std::istringstream lines(entry);
    std::string line;
    while (std::getline(lines, line)) {
        static const char* const keys[] = {
            "Type=",    "Name=", "Exec=",        "Path=",      "Categories=",
            "Comment=", "Icon=", "GenericName=", "NoDisplay=", "StartupWMClass="};
        bool known = line == "[Desktop Entry]" || line == "Terminal=false";
        for (const char* key : keys) {
            known = known || line.rfind(key, 0) == 0;
        }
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
    // <!DOCTYPE, Menu, Name, /Name, Menu, Name, /Name (Education), Menu,
    // Name, /Name, Directory, /Directory, Include, /Include, /Menu, /Menu,
    // /Menu, then two per item.
    FUZZ_CHECK(opened == 17 + 2 * filenames);
}

// The host path of a DOS path on drive C, worked out here: "C:" then
// folders separated by "\\" or "/", "." staying, ".." going up but never
// above the drive, each name in UTF-8, nothing through the sandbox's links
// to the outside; nullopt otherwise.
std::optional<std::string> hostPathOnC(std::string_view dos) {
    if (dos.size() < 2 || (dos[0] != 'C' && dos[0] != 'c') || dos[1] != ':' ||
        dos.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    std::vector<std::string> parts;
    std::string part;
    const auto flush = [&]() -> bool {
        if (part == "..") {
            if (parts.empty()) {
                return false;
            }
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
        return true;
    };
    for (const char ch : dos.substr(2)) {
        if (ch == '\\' || ch == '/') {
            if (!flush()) {
                return std::nullopt;
            }
        } else {
            part += ch;
        }
    }
    if (!flush()) {
        return std::nullopt;
    }
    // Through the links to the outside, nowhere.
    if (parts.size() >= 2 && parts[0] == "TALORA" &&
        (parts[1] == "LIEN" || parts[1] == "GARDE.TXT")) {
        return std::nullopt;
    }
    std::string out = sandbox().c.string();
    for (const auto& p : parts) {
        out += "/" + ansiToUtf8(p); // host names are UTF-8
    }
    return out;
}

// An Exec value read back into its arguments: the string escapes first
// ("\\\\" is "\\"), then the arguments, blank-separated, each bare or in
// double quotes where "\\" escapes the next character; "%%" is "%", any
// other field code is refused. nullopt when it is not that.
std::optional<std::vector<std::string>> execArguments(std::string_view value) {
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\') {
            if (i + 1 >= value.size() || value[i + 1] != '\\') {
                return std::nullopt; // no other escape is written
            }
            ++i;
        }
        unescaped += value[i];
    }
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < unescaped.size()) {
        if (unescaped[i] == ' ') {
            ++i;
            continue;
        }
        std::string argument;
        const bool quoted = unescaped[i] == '"';
        i += quoted ? 1 : 0;
        bool closed = !quoted;
        for (; i < unescaped.size(); ++i) {
            const char ch = unescaped[i];
            if (quoted && ch == '"') {
                closed = true;
                ++i;
                break;
            }
            if (!quoted && ch == ' ') {
                break;
            }
            if (quoted && ch == '\\') {
                if (i + 1 >= unescaped.size()) {
                    return std::nullopt;
                }
                argument += unescaped[++i];
            } else if (ch == '%') {
                if (i + 1 >= unescaped.size() || unescaped[i + 1] != '%') {
                    return std::nullopt;
                }
                argument += '%';
                ++i;
            } else if (quoted && (ch == '`' || ch == '$')) {
                return std::nullopt; // must have been escaped
            } else {
                argument += ch;
            }
        }
        if (!closed) {
            return std::nullopt;
        }
        out.push_back(argument);
    }
    return out;
}

// The host paths handed to the menu, by DOS path.
std::map<std::string, std::optional<std::string>>& menuPaths() {
    static std::map<std::string, std::optional<std::string>> paths;
    return paths;
}

void checkDesktopCommand(const std::string& entry) {
    std::istringstream lines(entry);
    std::string line, exec, path;
    while (std::getline(lines, line)) {
        if (line.rfind("Exec=", 0) == 0) {
            exec = line.substr(5);
        } else if (line.rfind("Path=", 0) == 0) {
            path = line.substr(5);
        }
    }
    // The program is the last argument (whatever sets its environment comes
    // before it).
    const auto arguments = execArguments(exec);
    FUZZ_CHECK(arguments.has_value() && !arguments->empty());
    const std::string* program = &arguments->back();
    bool known = false;
    for (const auto& [dos, host] : menuPaths()) {
        known = known || (host && *host == *program);
    }
    FUZZ_CHECK(known);
    FUZZ_CHECK(lexicallyUnder(*program, sandbox().c));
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
                if (entry.path().extension() == ".desktop") {
                    checkDesktopCommand(bytes);
                }
            }
        }
    }
}

// Everything outside drive C and the menu folders is as it was; every file
// on drive C holds the bytes of a source file; no temporary file anywhere.
void checkFiles(std::string_view script) {
    const Sandbox& s = sandbox();
    const std::string scriptText = ansiToUtf8(script);
    const std::vector<std::string> contents = {ProgramFile, ProgramBytes, ReadMe,
                                               GeoFile,     GeoBytes,     "MZ"};
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(s.root)) {
        const std::string name = entry.path().filename().string();
        // A temporary name, unless the script itself asked for that name
        // (host names are UTF-8).
        FUZZ_CHECK(name.rfind(".talora-", 0) != 0 || scriptText.find(name) != std::string::npos);
        if (!entry.is_regular_file() || entry.is_symlink()) {
            continue;
        }
        ++files;
        if (lexicallyUnder(entry.path().string(), s.c)) {
            const std::string bytes = readFile(entry.path());
            FUZZ_CHECK(std::find(contents.begin(), contents.end(), bytes) != contents.end());
        }
    }
    FUZZ_CHECK(fs::is_symlink(s.c / "TALORA" / "LIEN"));
    FUZZ_CHECK(fs::is_symlink(s.c / "TALORA" / "GARDE.TXT"));
    std::size_t outside = 0;
    for (const auto& entry : fs::recursive_directory_iterator(s.outside)) {
        (void)entry;
        ++outside;
    }
    FUZZ_CHECK(outside == 1);
    FUZZ_CHECK(readFile(s.outside / "GARDE.TXT") == Sentinel);
    FUZZ_CHECK(readFile(s.a / "LISEZMOI.TXT") == ReadMe);
    FUZZ_CHECK(readFile(s.a / "TALOVUE.EX_") == ProgramFile);
    FUZZ_CHECK(readFile(s.a / "SOUS" / "GEO.QC_") == GeoFile);
    std::size_t prog = 0;
    for (const auto& entry : fs::directory_iterator(s.prog)) {
        (void)entry;
        ++prog;
    }
    FUZZ_CHECK(prog <= 2); // the installer and its script
    (void)files;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const Sandbox& s = sandbox();
    fs::remove_all(s.c);
    fs::remove_all(s.data);
    fs::remove_all(s.config);
    fs::create_directories(s.c);
    menuPaths().clear();
    writeFile(s.prog / "TALOSET.INF",
              std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    const std::string sources[] = {"A:\\", "A:", s.a.string() + "/", s.a.string()};
    const std::string source = sources[data[0] % 4];
    hostSource() = data[0] % 4 >= 2;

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
        XdgFolders{s.data.string(), s.config.string()}, [&drives](std::string_view dosPath) {
            auto host = drives.hostPath(dosPath);
            // Drive C's paths, worked out apart.
            if (driveLetterOf(dosPath) == 'C') {
                const auto bare = [](std::optional<std::string> p) {
                    while (p && p->size() > 1 && p->back() == '/') {
                        p->pop_back();
                    }
                    return p;
                };
                FUZZ_CHECK(bare(host) == bare(hostPathOnC(dosPath)));
            }
            menuPaths()[std::string(dosPath)] = host;
            return host;
        });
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
    Installer installer(services, ShortString(source));
    FUZZ_CHECK(drives.createFolder("C:\\TALORA") == folder_code::Created);
    // A link on drive C to a folder outside it, and one to a file outside it:
    // nothing may be written through them.
    fs::create_directory_symlink(s.outside, s.c / "TALORA" / "LIEN");
    fs::create_symlink(s.outside / "GARDE.TXT", s.c / "TALORA" / "GARDE.TXT");
    try {
        installer.RunInstallScript(installer.SourceFolder(), 'C');
    } catch (const EInstallAbort&) {
    } catch (const EInOutError&) {
    } catch (const EConvertError&) {
    } catch (const GiveUp&) {
    }
    checkMenuFolders();
    checkFiles(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    return 0;
}
