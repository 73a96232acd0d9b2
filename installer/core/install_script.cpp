// The installation script TALOSET.INF: read once from top to bottom, each
// directive performed as it is met.

#include "dos_text_reader.h"
#include "failure_reasons.h"
#include "installer.h"
#include "interruption.h"
#include "paths.h"

#include <array>
#include <cerrno>

namespace talora {
namespace {

// A line that the script could not give: the run ends there.
ShortString checked(const LineResult& line) {
    // Turns the reader's error flag into an exception, so that a failed read isn't performed as an
    // empty directive.
    if (!line.ok) {
        throw EInOutError("Lecture du script d'installation TALOSET.INF : erreur de lecture.");
    }
    return line.text;
}

void stopWhenInterrupted() {
    if (interruptRequested()) {
        throw EInstallAbort(std::string(reason_text::Interrupted));
    }
}

// The largest check list read: far more than any set's.
constexpr std::size_t MaxCheckListSize = std::size_t{1} << 20;

// Both views point into the line given to parseFileEntry; that line has to outlive the entry.
struct FileEntry {
    bool plain = false;
    std::string_view sourceName;
    std::string_view targetPath;
};

// "[@]?<one ignored character><source name> <target path>".
FileEntry parseFileEntry(std::string_view line) {
    FileEntry entry;
    entry.plain = !line.empty() && line.front() == '@';
    // Skips the mark and the ignored character. In "1GEO.QC_ \TALORA\GEO.QCM" the name starts at 1
    // and the blank is at 8, giving "GEO.QC_"; with "@" in front both move up by one.
    const std::size_t nameStart = entry.plain ? 2 : 1;
    const auto space = line.find(' ');
    // An entry needs a source name and a target: anything else would copy
    // the source folder itself or onto the drive's root.
    if (space == std::string_view::npos || space <= nameStart || space + 1 >= line.size()) {
        throw EInstallAbort("Script d'installation : l'entrée de fichier « " + shownPath(line) +
                            " » n'a pas la forme « source cible ».");
    }
    entry.sourceName = line.substr(nameStart, space - nameStart);
    // Cut at the first blank only: a target may hold blanks, a source name can't.
    entry.targetPath = line.substr(space + 1);
    // The source is read from the diskettes' folder and nowhere else.
    if (!staysInside(entry.sourceName)) {
        throw EInstallAbort("Script d'installation : la source « " + shownPath(entry.sourceName) +
                            " » sort du dossier des disquettes.");
    }
    return entry;
}

} // namespace

// Judges the text alone, without looking at the disk. Empty names, a leading separator and any
// colon are refused, and so is ".." as a whole part: "A\..\B" fails although it would end up
// inside, while "..A" passes.
bool staysInside(std::string_view relativeName) {
    if (relativeName.empty() || relativeName.front() == '\\' || relativeName.front() == '/' ||
        relativeName.find(':') != std::string_view::npos) {
        return false;
    }
    while (!relativeName.empty()) {
        const auto separator = relativeName.find_first_of("\\/");
        if (relativeName.substr(0, separator) == "..") {
            return false;
        }
        relativeName = separator == std::string_view::npos ? std::string_view()
                                                           : relativeName.substr(separator + 1);
    }
    return true;
}

std::optional<CheckList> Installer::readCheckList(const ShortString& sourceFolder) const {
    const ShortString listPath = Joined({sourceFolder, CheckListName});
    if (!services_.drives.fileExists(listPath)) {
        return std::nullopt; // an older set: installed unchecked
    }
    const std::string where =
        "La liste " + std::string(CheckListName) + " de la disquette (" + shownPath(listPath) + ")";
    // Drive mapping comes first: the list is looked up by its DOS path but opened by its host
    // path.
    auto file = services_.files.openForReading(hostPathOrAbort(listPath));
    if (!file) {
        throw EInstallAbort(where + " ne peut pas être lue : " + systemReason(errno) + ".");
    }
    std::string bytes;
    std::array<std::uint8_t, 4096> buffer{};
    for (;;) {
        const auto n = file->read(buffer);
        if (!n) {
            throw EInstallAbort(where + " ne peut pas être lue : " + systemReason(errno) + ".");
        }
        if (*n == 0) {
            break;
        }
        bytes.append(reinterpret_cast<const char*>(buffer.data()), *n);
        // Tested after each block, so the text in memory exceeds the limit by one block at most.
        if (bytes.size() > MaxCheckListSize) {
            throw EInstallAbort(where + " est trop grande.");
        }
    }
    file->close();
    auto parsed = CheckList::parse(bytes);
    // An int in the result is the number of the first bad line; notes and empty lines are counted
    // too, so it matches what an editor shows.
    if (const int* line = std::get_if<int>(&parsed)) {
        throw EInstallAbort(where + " est illisible (ligne " + std::to_string(*line) + ").");
    }
    return std::get<CheckList>(std::move(parsed));
}

// An empty result means that the set has no list and the file is copied unchecked. If there is a
// list, a file missing from it ends the run before anything is copied for it.
std::optional<hostio::ContentCheck> Installer::checkFor(std::string_view name,
                                                        std::string_view target,
                                                        const ShortString& source) const {
    if (!checkList_) {
        return std::nullopt;
    }
    auto check = checkList_->find(name, target);
    if (!check) {
        throw EInstallAbort("Copie de " + shownPath(source) +
                            " : ce fichier ne figure pas dans la "
                            "liste " +
                            std::string(CheckListName) + " de la première disquette.");
    }
    return check;
}

void Installer::askForDiskette(const ShortString& sourceFolder, char number) {
    // Each diskette is known by a label file: for number '2' this is DISK.2 in the source folder.
    const ShortString label = Joined({sourceFolder, "DISK.", std::string_view(&number, 1)});
    // Repeats the box until the label is found. The interruption is tested on both sides of the
    // box, as it is the only way out without the right diskette.
    for (;;) {
        stopWhenInterrupted();
        services_.boxes.show(
            {BoxIcon::Information, "Information", std::string(installer_text::InsertNextDiskette)});
        services_.disketteClock.afterPrompt();
        stopWhenInterrupted();
        if (services_.drives.fileExists(label)) {
            return;
        }
        services_.disketteClock.beforeRepeat();
    }
}

// Reads and performs the script in one pass. A directive fetches its own operand line, so operands
// are never taken for directives; a line with an unknown key, such as an empty one, is passed
// over. Steps done before an error are not undone here.
void Installer::RunInstallScript(const ShortString& sourceFolder, char driveLetter) {
    const std::string drive(1, driveLetter);
    // The medium's copy has its script beside it; the system's installed
    // copy takes the one of the diskette.
    const bool fromSource = services_.installedProgram;
    const std::string scriptPath =
        fromSource ? hostPathOrAbort(Joined({sourceFolder, installer_text::ScriptName}).view())
                   : std::string(folderPart(services_.programFile)) +
                         std::string(installer_text::ScriptName);
    auto file = services_.files.openForReading(scriptPath);
    if (!file) {
        throw EInOutError("Le script d'installation " + scriptPath +
                          " ne peut pas être ouvert : " + systemReason(errno) +
                          (fromSource ? " (il doit se trouver sur la première disquette)."
                                      : " (il doit se trouver à côté du programme "
                                        "d'installation)."));
    }
    // Read once, before the first directive, while the first diskette is still in the drive;
    // checkFor uses it for all later diskettes.
    checkList_ = readCheckList(sourceFolder);
    DosTextReader script(*file);
    const auto nextLine = [&] { return checked(script.readLine()); };
    // The directive named as the script writes it ("[LIBRE]"), not as the
    // five characters that choose it.
    const auto numberOf = [](const ShortString& directive, const ShortString& text) {
        try {
            // Only the conversion error is caught, and thrown again with the directive's name in
            // front, since the number alone wouldn't tell the user where to look.
            return StrToInt(text);
        } catch (const EConvertError& error) {
            throw EConvertError("Script d'installation, directive " + shownPath(directive.view()) +
                                " : " + error.what() + ".");
        }
    };
    for (;;) {
        // Tested before every directive, so a stop request takes effect between two steps.
        stopWhenInterrupted();
        const ShortString line = nextLine();
        // Five characters choose the directive: "[LIBRE]" and "[LIBR" count as the same.
        const std::string_view key = line.view().substr(0, 5);
        if (key == "[LIBR") {
            const std::int32_t required = numberOf(line, nextLine());
            const std::int64_t free = services_.drives.freeSpace(driveLetter);
            // A negative value stands for unknown free space; it is below any requirement from 0
            // up, so the run stops and the message says so.
            if (free < required) {
                throw EInstallAbort(
                    "Place sur le disque " + drive + ": : " + std::to_string(required) +
                    " octets nécessaires, " +
                    (free < 0 ? std::string("place libre inconnue (lecteur non défini ?)")
                              : std::to_string(free) + " octets libres") +
                    ".");
            }
        } else if (key == "[DISK") {
            // The length test comes first because a bare "[DISK" has no byte 6. Number 1 asks for
            // nothing: the run starts with that diskette.
            if (line.size() >= 7 && line.byteAt(6) > '1') {
                askForDiskette(sourceFolder, static_cast<char>(line.byteAt(6)));
            }
        } else if (key == "[REPE") {
            const ShortString folder = Joined({drive, ":", nextLine()});
            // Runs in script order, so a parent folder has to be listed before the folders inside
            // it unless createFolder finds it there already.
            abortUnlessFolderMade(folder.view(), services_.drives.createFolder(folder));
        } else if (key == "[FICH") {
            const ShortString entryLine = nextLine();
            const FileEntry entry = parseFileEntry(entryLine);
            const ShortString source = Joined({sourceFolder, entry.sourceName});
            const ShortString target = Joined({drive, ":", entry.targetPath});
            // Looked up with the target as written, without the drive letter, because the list is
            // the same for any drive.
            const auto check = checkFor(entry.sourceName, entry.targetPath, source);
            if (entry.plain) {
                // The pointer goes into the local check, which lives until the copy has returned.
                CopyPlainFile(source, target, check ? &*check : nullptr);
            } else {
                CopyCompressedFile(source, target, check ? &*check : nullptr);
            }
        } else if (key == "[PROG") {
            SetProgress(numberOf(line, nextLine()));
        } else if (key == "[GROU") {
            CreateProgramGroup(nextLine());
        } else if (key == "[ITEM") {
            const ShortString item = nextLine();
            // An item is a program of the installation folder.
            if (!item.empty() && !staysInside(item)) {
                throw EInstallAbort("Script d'installation : l'élément de menu « " +
                                    shownPath(item) + " » sort du dossier d'installation.");
            }
            AddProgramItem(ShortString(drive) + ":\\" + InstallFolder_ + "\\" + item);
        }
        // atEnd() may have to read ahead; failed() is asked before its answer is used, so a read
        // error isn't taken for the end of the script.
        const bool atEnd = script.atEnd();
        if (script.failed()) {
            throw EInOutError("Lecture du script d'installation TALOSET.INF : erreur de lecture.");
        }
        if (atEnd) {
            // The normal way out; on an exception the reader is closed by its destructor.
            file->close();
            return;
        }
    }
}

} // namespace talora
