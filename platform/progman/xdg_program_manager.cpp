#include "xdg_program_manager.h"

#include "ansi.h"
#include "paths.h"
#include "progman_commands.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace talora {
namespace {

constexpr std::string_view Prefix = "talora-";

bool makeFolders(const std::string& folder) {
    std::string path;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        pos = folder.find('/', pos + 1);
        path = folder.substr(0, pos);
        if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
            return false;
        }
    }
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Writes a whole file under a temporary name, then puts it in place.
bool writeAtomically(const std::string& folder, const std::string& name, std::string_view bytes) {
    if (!makeFolders(folder)) {
        return false;
    }
    std::string temp = folder + "/.talora-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool ok = ::fchmod(fd, 0644) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), (folder + "/" + name).c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A value of a desktop entry: UTF-8, control characters as blanks, "\"
// written "\\".
std::string entryValueOfUtf8(std::string_view utf8) {
    std::string out;
    for (const char c : utf8) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            out += ' ';
        } else if (c == '\\') {
            out += "\\\\";
        } else {
            out += c;
        }
    }
    return out;
}

std::string entryValue(std::string_view ansiText) {
    return entryValueOfUtf8(ansiToUtf8(ansiText));
}

std::string xmlText(std::string_view utf8) {
    std::string out;
    for (const char c : utf8) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
        }
    }
    return out;
}

// The Exec value that runs exactly this program file: one argument in double
// quotes with the quoting rules of desktop entries, then the escapes of a
// string value ("\" doubled), and "%" doubled against field codes. nullopt
// for a path holding a control character.
std::optional<std::string> execValue(std::string_view hostPath) {
    std::string quoted = "\"";
    for (const char c : hostPath) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return std::nullopt;
        }
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        quoted += c == '%' ? std::string("%%") : std::string(1, c);
    }
    quoted += '"';
    std::string out;
    for (const char c : quoted) {
        out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    return out;
}

std::string withoutExtension(std::string_view name) {
    const auto dot = name.rfind('.');
    return std::string(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
}

std::vector<std::string> filenamesIn(const std::string& menu) {
    std::vector<std::string> out;
    constexpr std::string_view open = "<Filename>";
    constexpr std::string_view close = "</Filename>";
    for (auto pos = menu.find(open); pos != std::string::npos; pos = menu.find(open, pos)) {
        pos += open.size();
        const auto end = menu.find(close, pos);
        if (end == std::string::npos) {
            break;
        }
        out.push_back(menu.substr(pos, end - pos));
    }
    return out;
}

} // namespace

std::optional<XdgFolders> XdgFolders::fromEnvironment() {
    const auto absolute = [](const char* v) { return v != nullptr && v[0] == '/'; };
    const char* home = std::getenv("HOME");
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    XdgFolders folders;
    if (absolute(data)) {
        folders.dataHome = data;
    } else if (absolute(home)) {
        folders.dataHome = std::string(home) + "/.local/share";
    } else {
        return std::nullopt;
    }
    if (absolute(config)) {
        folders.configHome = config;
    } else if (absolute(home)) {
        folders.configHome = std::string(home) + "/.config";
    } else {
        return std::nullopt;
    }
    return folders;
}

std::string safeFileNamePart(std::string_view ansiName) {
    std::string out;
    for (const char c : ansiName) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_';
        out += keep ? c : '_';
    }
    return out.empty() ? "_" : out;
}

void XdgProgramManager::execute(std::string_view command) noexcept {
    try {
        const auto parsed = parseProgmanCommand(command);
        if (!parsed) {
            return;
        }
        const std::string name = asciiUpper(parsed->name);
        if (name == "CREATEGROUP") {
            createGroup(parsed->arguments.at(0));
        } else if (name == "ADDITEM") {
            addItem(parsed->arguments.at(0),
                    parsed->arguments.size() > 1 ? parsed->arguments[1] : std::string());
        }
    } catch (...) {
        // A command the service cannot carry out is dropped, as the old
        // program menu did; the sender never learns of it.
    }
}

void XdgProgramManager::createGroup(const std::string& name) {
    const std::string id = std::string(Prefix) + safeFileNamePart(name);
    const std::string directory =
        "[Desktop Entry]\nType=Directory\nName=" + entryValue(name) + "\n";
    writeAtomically(folders_.dataHome + "/desktop-directories", id + ".directory", directory);
    activeGroup_ = name;
    // A group made on an earlier run keeps its items.
    activeItems_ =
        filenamesIn(readFile(folders_.configHome + "/menus/applications-merged/" + id + ".menu"));
    writeMenu();
}

void XdgProgramManager::addItem(const std::string& commandLine, const std::string& title) {
    if (!activeGroup_) {
        return;
    }
    const auto hostPath = hostPathOf_ ? hostPathOf_(commandLine) : std::nullopt;
    if (!hostPath) {
        return;
    }
    const auto exec = execValue(*hostPath);
    if (!exec) {
        return;
    }
    const std::string itemName =
        title.empty() ? withoutExtension(dosFileNamePart(commandLine)) : title;
    const std::string file = std::string(Prefix) + safeFileNamePart(itemName) + ".desktop";
    const std::string folder = fileNamePart(*hostPath).size() < hostPath->size()
                                   ? std::string(folderPart(*hostPath))
                                   : std::string();
    std::string entry = "[Desktop Entry]\nType=Application\nName=" + entryValue(itemName) +
                        "\nExec=" + *exec + "\n";
    if (!folder.empty()) {
        entry += "Path=" + entryValueOfUtf8(folder) + "\n";
    }
    entry += "Terminal=false\n";
    if (!writeAtomically(folders_.dataHome + "/applications", file, entry)) {
        return;
    }
    if (std::find(activeItems_.begin(), activeItems_.end(), file) == activeItems_.end()) {
        activeItems_.push_back(file);
    }
    writeMenu();
}

bool XdgProgramManager::writeMenu() const {
    const std::string id = std::string(Prefix) + safeFileNamePart(*activeGroup_);
    std::string menu = "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n"
                       "<Menu>\n"
                       "  <Name>Applications</Name>\n"
                       "  <Menu>\n"
                       "    <Name>" +
                       xmlText(ansiToUtf8(*activeGroup_)) +
                       "</Name>\n"
                       "    <Directory>" +
                       id +
                       ".directory</Directory>\n"
                       "    <Include>\n";
    for (const auto& item : activeItems_) {
        menu += "      <Filename>" + xmlText(item) + "</Filename>\n";
    }
    menu += "    </Include>\n"
            "  </Menu>\n"
            "</Menu>\n";
    return writeAtomically(folders_.configHome + "/menus/applications-merged", id + ".menu", menu);
}

void TraceProgramManager::execute(std::string_view command) noexcept {
    try {
        const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0) {
            return;
        }
        writeAll(fd, ansiToUtf8(command) + "\n");
        ::close(fd);
    } catch (...) {
    }
}

ProgmanChoice progmanServiceFor(const char* setting, HostPathMapper hostPathOf) {
    const std::string_view value = setting != nullptr ? setting : "";
    if (value == "off") {
        return {};
    }
    constexpr std::string_view trace = "trace:";
    if (value.substr(0, trace.size()) == trace) {
        const std::string_view file = value.substr(trace.size());
        if (file.empty()) {
            return {nullptr, "TALORA_PROGMAN : il manque le nom du fichier après « trace: »."};
        }
        return {std::make_unique<TraceProgramManager>(std::string(file)), {}};
    }
    if (!value.empty()) {
        return {nullptr, "TALORA_PROGMAN : valeur « " + std::string(value) +
                             " » inconnue (admis : off, trace:FICHIER)."};
    }
    const auto folders = XdgFolders::fromEnvironment();
    if (!folders) {
        return {}; // no menu folders: nobody answers
    }
    return {std::make_unique<XdgProgramManager>(*folders, std::move(hostPathOf)), {}};
}

} // namespace talora
