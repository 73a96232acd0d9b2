#include "xdg_program_manager.h"

#include "ansi.h"
#include "host_io.h"
#include "paths.h"
#include "pending_file.h"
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

// A write may take only part of the bytes, so the loop goes on with the rest and repeats a call
// that a signal interrupted. A result of zero counts as failure, which keeps the loop from running
// forever.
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

// Writes a whole file, which takes its name only when it is whole and on
// the disk (see hostio::PendingFile: nothing is left behind when cut short).
bool writeAtomically(const std::string& folder, const std::string& name, std::string_view bytes) {
    if (!hostio::makeFolders(folder, 0755)) {
        return false;
    }
    auto file = hostio::PendingFile::create(folder + "/" + name);
    if (!file) {
        return false;
    }
    // The && order matters: mode, content and fsync must all succeed before place() gives the file
    // its name. fchmod sets 0644 exactly, whatever the process's umask.
    const bool written =
        ::fchmod(file->fd(), 0644) == 0 &&
        file->write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()) &&
        ::fsync(file->fd()) == 0;
    return written && file->place() == hostio::PlaceResult::Placed;
}

// A file that cannot be opened reads as an empty text, which filenamesIn turns into an empty list;
// createGroup relies on this for a group that is new.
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
        // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and
        // would be blanked as control characters.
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

// For texts that come from a command, in the ANSI code page; a host path goes straight to
// entryValueOfUtf8 instead.
std::string entryValue(std::string_view ansiText) {
    return entryValueOfUtf8(ansiToUtf8(ansiText));
}

// Quotes need no escape because the result only stands between tags, never in an attribute.
// xmlTextValue undoes these escapes when a menu is read back.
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

// One argument of an Exec value, in double quotes with the quoting rules
// of desktop entries, "%" doubled against field codes (the escapes of a
// string value come later). nullopt for a text holding a control character.
std::optional<std::string> quotedArgument(std::string_view text) {
    // For example, the text a$b%c becomes "a\$b%%c", with the surrounding quotes part of the
    // result.
    std::string quoted = "\"";
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return std::nullopt;
        }
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        quoted += c == '%' ? std::string("%%") : std::string(1, c);
    }
    quoted += '"';
    return quoted;
}

// The Exec value that runs exactly this program file with these arguments
// (UTF-8). The program is "env", found on every system: a launcher looks for
// the first argument as a program before it undoes "%%", so a path holding
// "%" must not come first; env also gives the program the drive map of its
// installation.
std::optional<std::string> execValue(std::string_view hostPath, std::string_view driveSetting,
                                     const std::vector<std::string>& arguments) {
    const auto program = quotedArgument(hostPath);
    if (!program) {
        return std::nullopt;
    }
    std::string command = "env ";
    if (!driveSetting.empty()) {
        const auto drives = quotedArgument("TALORA_DRIVES=" + std::string(driveSetting));
        if (!drives) {
            return std::nullopt;
        }
        command += *drives + " ";
    }
    command += *program;
    for (const auto& argument : arguments) {
        const auto quoted = quotedArgument(argument);
        if (!quoted) {
            return std::nullopt;
        }
        command += " " + *quoted;
    }
    std::string out;
    for (const char c : command) {
        out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    return out;
}

// Works on A to Z alone, so the result does not depend on the locale.
std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// What the menus say of a program, by its name.
struct ProgramTexts {
    std::string_view genericName;
    std::string_view comment;
    // The class of the program's windows (WM_CLASS), for the desktop to put
    // them under the entry; empty when unknown.
    std::string_view windowClass;
};

// What the menus say of the uninstall entry: it runs without a window.
constexpr ProgramTexts UninstallTexts{
    "Désinstallation de TALORA",
    "Retirer ce que l'installation de TALORA a écrit ; les fichiers créés ou modifiés depuis "
    "restent",
    ""};

ProgramTexts textsFor(std::string_view upperName, const std::vector<std::string>& arguments) {
    if (upperName == "TALOSET" &&
        std::find(arguments.begin(), arguments.end(), "--uninstall") != arguments.end()) {
        return UninstallTexts;
    }
    if (upperName == "TALOVUE") {
        return {"Correcteur de QCM",
                "Revoir les réponses des élèves aux questionnaires à choix multiples, les compter, "
                "proposer la note, imprimer les corrections",
                "talovue"};
    }
    if (upperName == "TALOXE") {
        return {"Passation de QCM", "Faire passer aux élèves un questionnaire à choix multiples",
                "TALOXE"};
    }
    if (upperName == "TALOEDIT") {
        return {"Éditeur de QCM", "Écrire les questionnaires à choix multiples et leurs barèmes",
                "TALOEDIT"};
    }
    if (upperName == "TALOSET") {
        return {"Installation de TALORA", "Installer TALORA depuis ses disquettes", "INSTALLE"};
    }
    return {"Programme de TALORA", "Un programme installé par TALORA"};
}

// Matched by installIcon against icon file names without their extension, and also the fallback
// for items that have no icon of their own.
constexpr std::string_view GroupIcon = "talora-group";

// Cuts at the last dot only: "a.b.c" gives "a.b". A name whose only dot comes first, such as ".x",
// stays whole instead of becoming empty.
std::string withoutExtension(std::string_view name) {
    const auto dot = name.rfind('.');
    return std::string(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
}

// The text of an element as written by xmlText (or by hand): the five
// predefined entities undone, so that a name read back is written as it was.
std::string xmlTextValue(std::string_view text) {
    static const std::pair<std::string_view, char> entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    // One pass from left to right, in which decoded characters are not looked at again: "&amp;lt;"
    // gives "&lt;" and not "<".
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool undone = false;
        for (const auto& [entity, c] : entities) {
            if (text.substr(i, entity.size()) == entity) {
                out += c;
                // One less than the entity's length, since the loop's own ++i takes the last step.
                i += entity.size() - 1;
                undone = true;
                break;
            }
        }
        if (!undone) {
            out += text[i];
        }
    }
    return out;
}

// An item's command line (ANSI): its program, then its arguments.
struct ItemCommand {
    std::string program;
    std::vector<std::string> arguments;
};

bool isFile(const std::optional<std::string>& hostPath) {
    struct stat st {};
    return hostPath && ::stat(hostPath->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A program's path may hold blanks: the whole line is the program when it
// names a file, or when no part of it that ends before a blank does;
// otherwise the program is the shortest such part, and the rest, split at
// its blanks, gives the arguments.
ItemCommand itemCommandOf(const std::string& line, const HostPathMapper& hostPathOf) {
    ItemCommand whole{line, {}};
    if (!hostPathOf || line.find(' ') == std::string::npos || isFile(hostPathOf(line))) {
        return whole;
    }
    for (auto blank = line.find(' '); blank != std::string::npos;
         blank = line.find(' ', blank + 1)) {
        const std::string program = line.substr(0, blank);
        if (program.empty() || !isFile(hostPathOf(program))) {
            continue;
        }
        ItemCommand command{program, {}};
        std::istringstream rest(line.substr(blank + 1));
        std::string argument;
        while (rest >> argument) {
            command.arguments.push_back(argument);
        }
        return command;
    }
    return whole;
}

// A plain text search rather than an XML parser: it finds the exact tags without attributes and
// keeps any blanks between them. An element that is never closed ends the search, and the names
// found before it are kept.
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
        out.push_back(xmlTextValue(std::string_view(menu).substr(pos, end - pos)));
        pos = end + close.size(); // the next element begins after this one
    }
    return out;
}

} // namespace

std::optional<XdgFolders> XdgFolders::fromEnvironment() {
    // A relative or empty value counts as unset, so the next choice is tried.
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
    // Each folder is settled on its own: XDG_DATA_HOME may be used while the configuration folder
    // comes from HOME. If either one cannot be found, there is no result at all.
    if (absolute(config)) {
        folders.configHome = config;
    } else if (absolute(home)) {
        folders.configHome = std::string(home) + "/.config";
    } else {
        return std::nullopt;
    }
    return folders;
}

// Dots and slashes are replaced too, so the result can neither name another folder nor bring its
// own extension. A space becomes "_": "QCM 2" gives "QCM_2".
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
        // Command names are compared without regard to case.
        const std::string name = asciiUpper(parsed->name);
        if (name == "CREATEGROUP") {
            // at(0) finds an argument even for "[CreateGroup()]", because the parser yields at
            // least one, here an empty one.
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
    std::string directory = "[Desktop Entry]\nType=Directory\nName=" + entryValue(name) +
                            "\nComment=Les programmes de TALORA pour les QCM\n";
    if (installIcon(std::string(GroupIcon))) {
        directory += "Icon=" + std::string(GroupIcon) + "\n";
    }
    write(folders_.dataHome + "/desktop-directories", id + ".directory", directory);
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
    const ItemCommand command = itemCommandOf(commandLine, hostPathOf_);
    const auto hostPath = hostPathOf_ ? hostPathOf_(command.program) : std::nullopt;
    if (!hostPath) {
        return;
    }
    std::vector<std::string> arguments;
    for (const auto& argument : command.arguments) {
        arguments.push_back(ansiToUtf8(argument));
    }
    const auto exec = execValue(*hostPath, extras_.driveSetting, arguments);
    if (!exec) {
        return;
    }
    const std::string itemName =
        title.empty() ? withoutExtension(dosFileNamePart(command.program)) : title;
    const std::string program = asciiUpper(withoutExtension(dosFileNamePart(command.program)));
    const ProgramTexts texts = textsFor(program, command.arguments);
    const std::string file = std::string(Prefix) + safeFileNamePart(itemName) + ".desktop";
    const std::string folder = fileNamePart(*hostPath).size() < hostPath->size()
                                   ? std::string(folderPart(*hostPath))
                                   : std::string();
    std::string entry = "[Desktop Entry]\nType=Application\nName=" + entryValue(itemName) +
                        "\nGenericName=" + std::string(texts.genericName) +
                        "\nComment=" + std::string(texts.comment) + "\nExec=" + *exec + "\n";
    if (!folder.empty()) {
        entry += "Path=" + entryValueOfUtf8(folder) + "\n";
    }
    const std::string ownIcon = "talora-" + lowerAscii(safeFileNamePart(program));
    if (installIcon(ownIcon)) {
        entry += "Icon=" + ownIcon + "\n";
    } else if (installIcon(std::string(GroupIcon))) {
        entry += "Icon=" + std::string(GroupIcon) + "\n";
    }
    if (!texts.windowClass.empty()) {
        entry += "StartupWMClass=" + std::string(texts.windowClass) + "\n";
    }
    // No category: the group's menu lists the entry, under Education. A
    // category the desktops' own menus know would list it a second time:
    // some desktops (GNOME's, MATE's) merge the group before their own
    // Education menu, whose rule then takes the entry back in after any
    // exclusion of ours. A desktop that does not merge the group lists the
    // entry among its other programs.
    entry += "Terminal=false\n";
    if (!write(folders_.dataHome + "/applications", file, entry)) {
        return;
    }
    if (std::find(activeItems_.begin(), activeItems_.end(), file) == activeItems_.end()) {
        activeItems_.push_back(file);
    }
    writeMenu();
}

bool XdgProgramManager::write(const std::string& folder, const std::string& name,
                              std::string_view bytes) const {
    if (!writeAtomically(folder, name, bytes)) {
        return false;
    }
    const std::string path = folder + "/" + name;
    if (std::find(written_.begin(), written_.end(), path) == written_.end()) {
        written_.push_back(path);
    }
    return true;
}

bool XdgProgramManager::installIcon(const std::string& name) const {
    const std::string theme = folders_.dataHome + "/icons/hicolor";
    bool found = false;
    for (const auto& icon : extras_.icons) {
        const std::string file(fileNamePart(icon.path));
        if (withoutExtension(file) != name || icon.path.find("..") != std::string::npos) {
            continue;
        }
        found = true;
        const std::string folder = std::string(folderPart(icon.path));
        write(theme + "/" + folder.substr(0, folder.size() - 1), file, icon.bytes);
    }
    if (found) {
        // A theme cache older than its folder is not trusted by the desktops.
        ::utimensat(AT_FDCWD, theme.c_str(), nullptr, 0);
    }
    return found;
}

bool XdgProgramManager::writeMenu() const {
    const std::string id = std::string(Prefix) + safeFileNamePart(*activeGroup_);
    // The group is a submenu of the desktops' Education menu (named so in
    // the applications menu of every desktop). It names no directory for
    // that menu: the desktop's own stays.
    std::string menu = "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n"
                       "<Menu>\n"
                       "  <Name>Applications</Name>\n"
                       "  <Menu>\n"
                       "    <Name>Education</Name>\n"
                       "    <Menu>\n"
                       "      <Name>" +
                       xmlText(ansiToUtf8(*activeGroup_)) +
                       "</Name>\n"
                       "      <Directory>" +
                       id +
                       ".directory</Directory>\n"
                       "      <Include>\n";
    for (const auto& item : activeItems_) {
        menu += "        <Filename>" + xmlText(item) + "</Filename>\n";
    }
    menu += "      </Include>\n"
            "    </Menu>\n"
            "  </Menu>\n"
            "</Menu>\n";
    return write(folders_.configHome + "/menus/applications-merged", id + ".menu", menu);
}

// Records the text before any parsing, so malformed and unknown commands appear too. The file is
// opened and closed for each command, and one that cannot be opened is passed over silently.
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

ProgmanChoice progmanServiceFor(const char* setting, HostPathMapper hostPathOf, MenuExtras extras) {
    // A null setting is read as an empty one, so both lead to the menu entries. The comparisons
    // below are exact: "OFF" is refused with an error.
    const std::string_view value = setting != nullptr ? setting : "";
    if (value == "off") {
        return {};
    }
    constexpr std::string_view trace = "trace:";
    // substr from position 0 accepts a value shorter than the prefix and simply yields a shorter
    // text, so no length test is needed.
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
    return {std::make_unique<XdgProgramManager>(*folders, std::move(hostPathOf), std::move(extras)),
            {}};
}

} // namespace talora
