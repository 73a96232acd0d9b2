// The installation script TALOSET.INF: read once from top to bottom, each
// directive performed as it is met.

#include "dos_text_reader.h"
#include "failure_reasons.h"
#include "installer.h"
#include "interruption.h"
#include "paths.h"

#include "sha256.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <sys/stat.h>

namespace talora {
namespace {

// Turns a pending interruption into the same exception as any other abort, so it leaves the script
// by the same way. It is called only between steps and around the diskette prompt, never in the
// middle of a step here.
void stopWhenInterrupted() {
    if (interruptRequested()) {
        throw EInstallAbort(std::string(reason_text::Interrupted));
    }
}

// The largest check list read: far more than any set's.
constexpr std::size_t MaxCheckListSize = std::size_t{1} << 20;

// The two views point into the line given to parseFileEntry, so that text must outlive the entry.
// parseScript copies both into strings before it goes on to the next line.
struct FileEntry {
    bool plain = false;
    std::string_view sourceName;
    std::string_view targetPath;
};

// "[@]?<one ignored character><source name> <target path>".
FileEntry parseFileEntry(std::string_view line) {
    FileEntry entry;
    entry.plain = !line.empty() && line.front() == '@';
    // For "@xA.TXT \DIR\A.TXT" the name starts at 2 and the first space is at 7, which gives the
    // source "A.TXT" and the target "\DIR\A.TXT". Without "@" the name starts at 1. As the first
    // space separates the two, a source name can't hold a space, while a target can.
    const std::size_t nameStart = entry.plain ? 2 : 1;
    const auto space = line.find(' ');
    // An entry needs a source name and a target: anything else would copy
    // the source folder itself or onto the drive's root.
    if (space == std::string_view::npos || space <= nameStart || space + 1 >= line.size()) {
        throw EInstallAbort("Script d'installation : l'entrée de fichier « " + shownPath(line) +
                            " » n'a pas la forme « source cible ».");
    }
    entry.sourceName = line.substr(nameStart, space - nameStart);
    entry.targetPath = line.substr(space + 1);
    // The source is read from the diskettes' folder and nowhere else.
    if (!staysInside(entry.sourceName)) {
        throw EInstallAbort("Script d'installation : la source « " + shownPath(entry.sourceName) +
                            " » sort du dossier des disquettes.");
    }
    return entry;
}

} // namespace

// Judges the text of the name alone, without looking at the disk. An empty name, a leading
// separator and a colon are refused at once; then each part between separators is compared with
// "..". "SUB\..\X" is refused, but "A..B" passes because ".." is not a whole part there.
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

// Only a missing list gives nullopt. One that is there but can't be opened or read, is too large
// or doesn't parse aborts the installation, so that a damaged list is not taken for an older set
// without one.
std::optional<CheckList> Installer::readCheckList(const ShortString& sourceFolder) const {
    const ShortString listPath = Joined({sourceFolder, CheckListName});
    if (!services_.drives.fileExists(listPath)) {
        return std::nullopt; // an older set: installed unchecked
    }
    const std::string where =
        "La liste " + std::string(CheckListName) + " de la disquette (" + shownPath(listPath) + ")";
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
        // The limit is tested after each block of at most 4096 bytes, so memory stays bounded even
        // if the file never seems to end.
        if (bytes.size() > MaxCheckListSize) {
            throw EInstallAbort(where + " est trop grande.");
        }
    }
    file->close();
    auto parsed = CheckList::parse(bytes);
    // The parser gives either the list or the number of the line it could not read.
    if (const int* line = std::get_if<int>(&parsed)) {
        throw EInstallAbort(where + " est illisible (ligne " + std::to_string(*line) + ").");
    }
    return std::get<CheckList>(std::move(parsed));
}

// nullopt means that the set has no list at all, and callers then go on without comparing
// anything. Once a list is loaded, a file it doesn't name for this target is an abort, not an
// unchecked copy.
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

// Finds where the files of a diskette can be read now, without asking anyone; nullopt means it is
// not at hand. The source folder itself is tried first, recognised by its DISK.n file, then a
// sibling folder. The first diskette is taken to be the source folder with no test.
std::optional<ShortString> Installer::disketteFolder(const ShortString& sourceFolder,
                                                     char number) const {
    if (number <= '1') {
        return sourceFolder;
    }
    const std::string_view labelName = "DISK.";
    const std::string_view digit(&number, 1);
    // The length is tested before Joined, which refuses a name that is too long; here that should
    // only count as not found. "DISK.0" stands for any one-digit name, all being of the same
    // length.
    if (fitsShortString(std::string(sourceFolder.view()) + "DISK.0") &&
        services_.drives.fileExists(Joined({sourceFolder, labelName, digit}))) {
        return sourceFolder;
    }
    // A set handed over as folders: DISK2 beside DISK1.
    std::string_view folder = sourceFolder.view();
    if (folder.empty() || (folder.back() != '\\' && folder.back() != '/')) {
        return std::nullopt;
    }
    const char separator = folder.back();
    folder.remove_suffix(1);
    // With "A:\SET\DISK1\" and number 2, the last part is "DISK1", the parent "A:\SET\" and the
    // sibling "A:\SET\DISK2\", accepted only if "A:\SET\DISK2\DISK.2" exists. The separator found
    // at the end is used again, so a path written with "/" keeps its style.
    const auto cut = folder.find_last_of("\\/:");
    const std::string_view last = cut == std::string_view::npos ? folder : folder.substr(cut + 1);
    if (asciiUpper(last) != "DISK1") {
        return std::nullopt;
    }
    const std::string parent(folder.substr(0, folder.size() - last.size()));
    const std::string sibling = parent + "DISK" + std::string(digit) + separator;
    if (!fitsShortString(sibling + "DISK.0") ||
        !services_.drives.fileExists(ShortString(sibling + "DISK." + std::string(digit)))) {
        return std::nullopt;
    }
    return ShortString(sibling);
}

// Returns only once the diskette has been found; the other ways out are exceptions, for an
// interruption or when nobody can answer. The search always starts from the folder of the first
// diskette, and the prompt comes back as long as DISK.n is not seen.
ShortString Installer::askForDiskette(const ShortString& sourceFolder, char number) {
    if (auto folder = disketteFolder(sourceFolder, number)) {
        return std::move(*folder); // already there: nothing to ask
    }
    const std::string digit(1, number);
    std::string where = shownPath(sourceFolder.view());
    {
        // The message names the sibling folder only when disketteFolder would have looked there,
        // that is when the source folder ends in DISK1.
        std::string_view folder = sourceFolder.view();
        if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) {
            folder.remove_suffix(1);
            const auto cut = folder.find_last_of("\\/:");
            const auto last = cut == std::string_view::npos ? folder : folder.substr(cut + 1);
            if (asciiUpper(last) == "DISK1") {
                where +=
                    " et " + shownPath(std::string(folder.substr(0, folder.size() - last.size())) +
                                       "DISK" + digit);
            }
        }
    }
    const std::string waitedFor = "La disquette " + digit + " (son fichier DISK." + digit +
                                  ") est attendue ; elle a été cherchée dans " + where + ".";
    for (;;) {
        stopWhenInterrupted();
        // Without this test an automatic answer would close the box each time and the loop would
        // never end.
        if (!services_.disketteClock.canAsk()) {
            throw EInstallAbort(waitedFor + " Personne ne peut l'insérer (réponse automatique) : "
                                            "donnez le dossier du jeu complet.");
        }
        services_.boxes.show({BoxIcon::Information, "Information",
                              std::string(installer_text::InsertNextDiskette), waitedFor});
        services_.disketteClock.afterPrompt();
        // The interruption may have come while the box was open, so it is looked at again before
        // the diskette is searched for.
        stopWhenInterrupted();
        if (auto folder = disketteFolder(sourceFolder, number)) {
            return std::move(*folder);
        }
        services_.disketteClock.beforeRepeat();
    }
}

// One directive of the script with its argument already read and checked. number serves FreeSpace
// and Progress; plain, sourceName and targetPath serve File; disk is the diskette in force where
// the directive stood. The type stays outside the unnamed namespace because member functions of
// Installer take it in their signatures.
struct ScriptStep {
    enum class Kind { FreeSpace, Diskette, Folder, File, Progress, Group, Item };
    Kind kind = Kind::Group;
    ShortString directive;
    ShortString argument;
    std::int32_t number = 0;
    char disk = '1'; // the diskette the step's file is on
    bool plain = false;
    std::string sourceName;
    std::string targetPath;
};

namespace {

// The script's bytes for the line reader.
class MemoryFile final : public ReadableFile {
public:
    explicit MemoryFile(std::string_view bytes) : bytes_(bytes) {}
    std::optional<std::size_t> read(std::span<std::uint8_t> buffer) override {
        // Once all is handed out n is 0, which is how a reader learns of the end; at_ never passes
        // the size, so the subtraction can't wrap.
        const std::size_t n = std::min(buffer.size(), bytes_.size() - at_);
        std::copy_n(bytes_.data() + at_, n, buffer.data());
        at_ += n;
        return n;
    }
    bool close() override { return true; }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

constexpr std::size_t MaxScriptSize = std::size_t{1} << 20;

// The text ends by saying that nothing was installed, so it may only be used before the first step
// is performed, as readScript does.
std::string damagedScript(const std::string& why) {
    return "Le script d'installation TALOSET.INF est abîmé : " + why +
           " (disquette abîmée). Rien n'a été installé.";
}

} // namespace

// Returns the script's bytes and, on the way, loads checkList_ from the source folder. checkFor
// relies on that member, so this must run before any check or copy. The whole script is held in
// memory, which lets it be compared with the list before a single line is obeyed.
std::string Installer::readScript(const ShortString& sourceFolder) {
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
    std::string bytes;
    std::array<std::uint8_t, 4096> buffer{};
    for (;;) {
        const auto n = file->read(buffer);
        if (!n) {
            throw EInOutError("Lecture du script d'installation TALOSET.INF : erreur de lecture.");
        }
        if (*n == 0) {
            break;
        }
        bytes.append(reinterpret_cast<const char*>(buffer.data()), *n);
        if (bytes.size() > MaxScriptSize) {
            throw EInstallAbort(damagedScript("il est bien trop grand pour un script"));
        }
    }
    file->close();
    // Replaced at each run, so a list from an earlier source folder doesn't serve for this one.
    checkList_ = readCheckList(sourceFolder);
    if (!checkList_) {
        noteUncheckedSet();
    }
    // A list that names the script says what it must be.
    if (const auto expected =
            checkList_ ? checkList_->find(installer_text::ScriptName, CheckListNotInstalled)
                       : std::nullopt) {
        Sha256 hash;
        hash.update(bytes);
        if (bytes.size() != expected->size || hash.finish() != expected->sha256) {
            throw EInstallAbort(damagedScript(
                "il diffère de celui de la liste TALOSET.SUM (" + std::to_string(bytes.size()) +
                " octets au lieu de " + std::to_string(expected->size) + ", ou d'autres octets)"));
        }
    }
    return bytes;
}

// Turns the whole script into steps and changes nothing on the drive, so an error on its last line
// still comes before the first copy. Lines that start with no known directive are skipped. A
// directive with an argument takes the next line whole, even if that line looks like a directive
// itself.
std::vector<ScriptStep> Installer::parseScript(std::string_view bytes, char driveLetter) const {
    const std::string drive(1, driveLetter);
    MemoryFile memory(bytes);
    DosTextReader script(memory);
    int lineNumber = 0;
    const auto nextLine = [&] {
        // Counted for each line read, arguments included, so that the message for a line too long
        // gives its true place in the script.
        ++lineNumber;
        return script.readLine();
    };
    // An argument longer than a line can hold would name another file, group
    // or folder once cut.
    const auto argumentOf = [&](const ShortString& directive) {
        const LineResult line = nextLine();
        if (line.cut) {
            throw EInstallAbort("Script d'installation, directive " + shownPath(directive.view()) +
                                " : la ligne " + std::to_string(lineNumber) +
                                " a plus de 255 caractères ; coupée, elle désignerait autre "
                                "chose.");
        }
        return line.text;
    };
    // The directive named as the script writes it ("[LIBRE]"), not as the
    // five characters that choose it.
    const auto numberOf = [](const ShortString& directive, const ShortString& text) {
        try {
            return StrToInt(text);
        } catch (const EConvertError& error) {
            // Thrown again under the same type, since RunInstallScript handles conversion errors
            // and aborts separately.
            throw EConvertError("Script d'installation, directive " + shownPath(directive.view()) +
                                " : " + error.what() + ".");
        }
    };
    std::vector<ScriptStep> steps;
    char disk = '1';
    for (;;) {
        // Whether this line was cut doesn't matter: its first five characters choose the
        // directive, so "[LIBRE]" is known by "[LIBR".
        const ShortString line = nextLine().text;
        const std::string_view key = line.view().substr(0, 5);
        ScriptStep step;
        step.directive = line;
        // Each step carries the diskette in force, so the files of one diskette can be picked out
        // later without replaying the script.
        step.disk = disk;
        bool known = true;
        if (key == "[LIBR") {
            step.kind = ScriptStep::Kind::FreeSpace;
            step.argument = argumentOf(line);
            step.number = numberOf(line, step.argument);
        } else if (key == "[DISK") {
            step.kind = ScriptStep::Kind::Diskette;
            // A directive whose number is not above '1' makes no step and leaves disk as it was;
            // the script starts on the first diskette anyway.
            known = line.size() >= 7 && line.byteAt(6) > '1';
            if (known) {
                disk = static_cast<char>(line.byteAt(6));
                step.disk = disk;
            }
        } else if (key == "[REPE") {
            step.kind = ScriptStep::Kind::Folder;
            step.argument = argumentOf(line);
            Joined({drive, ":", step.argument}); // a name too long is refused here
        } else if (key == "[FICH") {
            step.kind = ScriptStep::Kind::File;
            step.argument = argumentOf(line);
            const FileEntry entry = parseFileEntry(step.argument);
            step.plain = entry.plain;
            step.sourceName = std::string(entry.sourceName);
            step.targetPath = std::string(entry.targetPath);
            // The result is not used: the call is there to refuse a target too long now, not
            // halfway through the copies.
            Joined({drive, ":", step.targetPath});
        } else if (key == "[PROG") {
            step.kind = ScriptStep::Kind::Progress;
            step.argument = argumentOf(line);
            step.number = numberOf(line, step.argument);
        } else if (key == "[GROU") {
            step.kind = ScriptStep::Kind::Group;
            step.argument = argumentOf(line);
        } else if (key == "[ITEM") {
            step.kind = ScriptStep::Kind::Item;
            step.argument = argumentOf(line);
            // An item is a program of the installation folder.
            if (!step.argument.empty() && !staysInside(step.argument)) {
                throw EInstallAbort("Script d'installation : l'élément de menu « " +
                                    shownPath(step.argument) +
                                    " » sort du dossier d'installation.");
            }
            // Built only for its length check. RunInstallScript puts the same path together when
            // it adds the item, and by then files have been copied.
            Joined({drive, ":\\", InstallFolder_, "\\", step.argument});
        } else {
            known = false;
        }
        if (known) {
            steps.push_back(std::move(step));
        }
        // Tested after the line has been handled, so a directive on the last line still counts.
        if (script.atEnd()) {
            return steps;
        }
    }
}

// Looks at one source file without copying it, so that a bad diskette shows before its files are
// written. The list must name the file, the target must have a host path, and the source must be a
// regular file of the expected size. The content itself is not hashed here; the copy receives the
// expected values for that file.
void Installer::checkSource(const ShortString& source, const ShortString& target,
                            std::string_view name, std::string_view targetPath, bool plain) {
    const std::string step =
        "Copie de " + shownPath(source.view()) + " vers " + shownPath(target.view()) + " : ";
    const auto check = checkFor(name, targetPath, source);
    // Called only for the abort it raises when the target has no host path.
    static_cast<void>(hostPathOrAbort(target.view()));
    const std::string from = hostPathOrAbort(source.view());
    struct stat info {};
    if (::stat(from.c_str(), &info) != 0) {
        throw EInstallAbort(step +
                            (errno == ENOENT ? std::string("le fichier est absent de la disquette")
                                             : systemReason(errno)) +
                            ".");
    }
    if (!S_ISREG(info.st_mode)) {
        throw EInstallAbort(step + systemReason(EINVAL) + ".");
    }
    if (!check) {
        return;
    }
    // The list gives the size of the file as installed. For a plain file that is its size on the
    // diskette; a packed one that takes 600 bytes but expands to 1000 must be listed as 1000. When
    // the expanded size can't be told, the comparison is left out.
    std::optional<std::uint64_t> size;
    if (plain) {
        size = static_cast<std::uint64_t>(info.st_size);
    } else {
        size = services_.lz.expandedSize(from);
    }
    if (size && *size != check->size) {
        throw EInstallAbort(step + "le fichier de la disquette donne " + std::to_string(*size) +
                            " octets, la liste TALOSET.SUM en annonce " +
                            std::to_string(check->size) + " (disquette abîmée).");
    }
}

// Builds the targets from targetDrive_, so the caller must have set it to the drive of the run. It
// serves both the diskettes found before the first copy and those that come later.
void Installer::checkDisketteFiles(const std::vector<ScriptStep>& steps, char disk,
                                   const ShortString& folder) {
    const std::string drive(1, targetDrive_);
    for (const auto& step : steps) {
        if (step.kind == ScriptStep::Kind::File && step.disk == disk) {
            checkSource(Joined({folder, step.sourceName}), Joined({drive, ":", step.targetPath}),
                        step.sourceName, step.targetPath, step.plain);
        }
    }
}

// Gathers what can be refused before anything is written: files missing from the list, too little
// space, folders outside the drive, bad sources. The list is consulted for all diskettes, so a
// name missing for the third one stops the run before the first copy, even if that diskette is not
// there yet.
void Installer::checkBeforeCopying(const std::vector<ScriptStep>& steps,
                                   const ShortString& sourceFolder, char driveLetter) {
    const std::string drive(1, driveLetter);
    // Every file the list must name, on every diskette.
    for (const auto& step : steps) {
        if (step.kind == ScriptStep::Kind::File) {
            static_cast<void>(checkFor(step.sourceName, step.targetPath,
                                       Joined({sourceFolder, step.sourceName})));
        }
    }
    std::vector<char> disks;
    for (const auto& step : steps) {
        switch (step.kind) {
        case ScriptStep::Kind::FreeSpace: {
            const std::int64_t free = services_.drives.freeSpace(driveLetter);
            // An unknown free space comes as a negative number, which is below any positive need
            // and so aborts too; the message then says it is unknown. Each directive is compared
            // on its own, the needs are not added up.
            if (free < step.number) {
                throw EInstallAbort(
                    "Place sur le disque " + drive + ": : " + std::to_string(step.number) +
                    " octets nécessaires, " +
                    (free < 0 ? std::string("place libre inconnue (lecteur non défini ?)")
                              : std::to_string(free) + " octets libres") +
                    ".");
            }
            break;
        }
        case ScriptStep::Kind::Folder: {
            const ShortString folder = Joined({drive, ":", step.argument});
            // A folder without a host path could not be created later. No creation is tried here:
            // the code is chosen by whether the drive exists, and abortUnlessFolderMade makes the
            // message from it.
            if (!services_.drives.hostPath(folder.view())) {
                abortUnlessFolderMade(folder.view(), services_.drives.driveType(driveLetter)
                                                         ? folder_code::OutsideDrive
                                                         : folder_code::InvalidDrive);
            }
            break;
        }
        case ScriptStep::Kind::File:
            // Each diskette is noted once, and only if the script copies a file from it.
            if (std::find(disks.begin(), disks.end(), step.disk) == disks.end()) {
                disks.push_back(step.disk);
            }
            break;
        default:
            break;
        }
    }
    // The files of the diskettes already at hand; the others are looked at
    // when their diskette comes, before its first copy.
    for (const char disk : disks) {
        if (const auto folder = disketteFolder(sourceFolder, disk)) {
            checkDisketteFiles(steps, disk, *folder);
        }
    }
}

// Works in four stages: read the script, parse it, check what can be checked, then perform the
// steps in order. The drive is changed only in the last stage, so a failure in the first three
// leaves it as it was. A failure in the last one can leave earlier steps done; taking them back is
// not handled here.
void Installer::RunInstallScript(const ShortString& sourceFolder, char driveLetter) {
    const std::string drive(1, driveLetter);
    const std::string bytes = readScript(sourceFolder);
    // A script that does not read whole installs nothing.
    const auto damaged = [](const std::string& reason) {
        return reason + " Le script est abîmé : rien n'a été installé.";
    };
    std::vector<ScriptStep> steps;
    try {
        // No step has been performed yet, which is what makes the added words "rien n'a été
        // installé" true. Each exception keeps its type.
        steps = parseScript(bytes, driveLetter);
    } catch (const EConvertError& error) {
        throw EConvertError(damaged(error.what()));
    } catch (const EInstallAbort& error) {
        throw EInstallAbort(damaged(error.reason()));
    }
    const char savedDrive = targetDrive_;
    // Must come before checkBeforeCopying, which reaches targetDrive_ through checkDisketteFiles.
    targetDrive_ = driveLetter;
    checkBeforeCopying(steps, sourceFolder, driveLetter);
    // Diskettes already looked at before the first copy.
    std::vector<char> checked;
    // A diskette may be noted several times, once for each of its steps; that does no harm, as the
    // list is only searched.
    for (const auto& step : steps) {
        if (disketteFolder(sourceFolder, step.disk)) {
            checked.push_back(step.disk);
        }
    }
    // The folder File steps read from; it changes at each Diskette step, so the steps must be
    // performed in the script's order.
    ShortString folder = sourceFolder;
    bool groupMade = false;
    for (const auto& step : steps) {
        stopWhenInterrupted();
        switch (step.kind) {
        case ScriptStep::Kind::FreeSpace:
            break; // checked before the first copy
        case ScriptStep::Kind::Diskette:
            // Asked from sourceFolder and not from the current folder: the sibling search needs a
            // path ending in DISK1, and would fail from DISK2.
            folder = askForDiskette(sourceFolder, step.disk);
            if (std::find(checked.begin(), checked.end(), step.disk) == checked.end()) {
                checkDisketteFiles(steps, step.disk, folder);
                checked.push_back(step.disk);
            }
            break;
        case ScriptStep::Kind::Folder: {
            const ShortString made = Joined({drive, ":", step.argument});
            const int code = services_.drives.createFolder(made);
            abortUnlessFolderMade(made.view(), code);
            // Only a folder created just now is recorded. One that was there before must not pass
            // for this run's work, or taking the run back could remove it.
            if (code == folder_code::Created) {
                folderMade(made.view());
            }
            break;
        }
        case ScriptStep::Kind::File: {
            const ShortString source = Joined({folder, step.sourceName});
            const ShortString target = Joined({drive, ":", step.targetPath});
            const auto check = checkFor(step.sourceName, step.targetPath, source);
            // Must come before the copy: an earlier file at the target can only be kept while it
            // still stands there.
            beforeWriting(target);
            if (step.plain) {
                // A null pointer means that the set has no list, so there is nothing to compare
                // with. Otherwise it points to the local check, good only for the length of the
                // call.
                CopyPlainFile(source, target, check ? &*check : nullptr);
            } else {
                CopyCompressedFile(source, target, check ? &*check : nullptr);
            }
            break;
        }
        case ScriptStep::Kind::Progress:
            SetProgress(step.number);
            break;
        case ScriptStep::Kind::Group:
            CreateProgramGroup(step.argument);
            groupMade = true;
            break;
        case ScriptStep::Kind::Item:
            // With drive C this gives "C:\", the installation folder, "\" and the item's name.
            // parseScript has already refused a path too long.
            AddProgramItem(ShortString(drive) + ":\\" + InstallFolder_ + "\\" + step.argument);
            break;
        }
    }
    // The last group made also gets the way to take the installation away.
    if (groupMade) {
        AddUninstallItem(driveLetter);
    }
    targetDrive_ = savedDrive;
}

} // namespace talora
