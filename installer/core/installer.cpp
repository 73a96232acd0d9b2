/*
 * Installs TALORA on a drive named by its letter, and takes it away again. Button1Click repairs
 * what an interrupted run left, makes the folder, opens a journal, runs the copy steps, records
 * what was written and commits; an exception on the way lands in one trap that rolls the journal
 * back and shows the reason. The journal is the state these steps share: it exists only from its
 * opening to the commit or rollback, and must hear of a target before that target is written. The
 * record made from it is what Uninstall later reads to decide what may be deleted.
 */
#include "installer.h"

#include "ansi.h"
#include "failure_reasons.h"
#include "install_record.h"
#include "interruption.h"
#include "numbers.h"
#include "paths.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <unistd.h>

namespace talora {
namespace {

// Changes ASCII letters only, whatever the locale: 'd' becomes 'D', and a character that is not a
// lowercase letter passes unchanged, so this does not check that the result names a drive.
char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

void openProgramManagerConversation(DdeConversation& conversation) {
    conversation.setLink("PROGMAN", "PROGMAN");
}

std::vector<char> offeredDrives(const DriveSystem& drives) {
    // 'C' goes in without a test, so the list is never empty.
    std::vector<char> list{'C'};
    for (const char letter : {'D', 'E', 'F', 'G'}) {
        if (drives.isFixedDisk(letter)) {
            list.push_back(letter);
        }
    }
    return list;
}

std::int32_t StrToInt(std::string_view text) {
    const auto parsed = parseInteger<std::int32_t>(text);
    // Tested before the general failure, so that a number too large for 32 bits, such as
    // 2147483648, gets its own message instead of being called no integer.
    if (parsed.status == NumberStatus::OutOfRange) {
        throw EConvertError("« " + ansiToUtf8(text) + " » est hors des limites");
    }
    if (!parsed) {
        throw EConvertError("« " + ansiToUtf8(text) + " » n'est pas un nombre entier");
    }
    return parsed.value;
}

namespace {

// "SET/DISK1" is the folder "SET/DISK1/": the names of the set are put
// after it.
ShortString withFinalSeparator(ShortString folder) {
    const std::string_view text = folder.view();
    // An empty folder stays empty, since a lone separator would turn it into a root. "A:" stays as
    // it is, and so does a folder with no room for one more character; Joined then refuses the
    // names that no longer fit after it.
    if (text.empty() || text.back() == '\\' || text.back() == '/' || text.back() == ':' ||
        !fitsShortString(std::string(text) + "/")) {
        return folder;
    }
    // The added separator follows the style already used: "SET/DISK1" gets "/", while "A:\SET", a
    // plain "SET" and a path mixing both kinds get "\".
    const bool hostStyle =
        text.find('/') != std::string_view::npos && text.find('\\') == std::string_view::npos;
    return folder + (hostStyle ? "/" : "\\");
}

// Serves two cases: this run's own rollback and the repair of an earlier run. An incomplete undo
// names the paths left, joined by ", ", and asks for a new run; a complete one says that nothing
// remains.
std::string undoneNote(const InstallJournal::Undone& undone) {
    if (!undone.complete) {
        std::string left;
        for (const auto& path : undone.left) {
            left += (left.empty() ? "" : ", ") + path;
        }
        return "L'installation est incomplète : ce qu'elle avait écrit n'a pas pu être "
               "entièrement retiré (" +
               left + "). Relancez l'installation : elle réparera d'abord ce qui reste.";
    }
    return "Rien n'est resté de cette installation : les fichiers qu'elle avait copiés ont été "
           "retirés, ceux qu'elle avait remplacés remis en place.";
}

} // namespace

// The separator is settled once here, so the steps that receive SourceFolder_ can put a file name
// directly after it.
Installer::Installer(InstallerServices& services, ShortString sourceFolder)
    : services_(services), SourceFolder_(withFinalSeparator(std::move(sourceFolder))) {}

Installer::~Installer() = default;

// Must run before the target is touched: the journal keeps the file already there so that a
// rollback can put it back. When it cannot keep it, the run is given up rather than overwrite
// something that could not be restored. Without a journal this does nothing.
void Installer::beforeWriting(const ShortString& target) {
    if (!journal_) {
        return;
    }
    const std::string host = hostPathOrAbort(target.view());
    if (!journal_->beforeWriting(host)) {
        throw EInstallAbort("Copie vers " + shownPath(target.view()) +
                            " : le fichier déjà là ne peut pas être gardé pour le cas d'un "
                            "échec (" +
                            systemReason(errno) + ").");
    }
}

void Installer::folderMade(std::string_view dosFolder) {
    if (!journal_) {
        return;
    }
    // A folder without a host path is left out silently, whereas beforeWriting aborts in that
    // case.
    if (const auto host = services_.drives.hostPath(dosFolder)) {
        journal_->folderMade(*host);
    }
}

// Needs a live journal, so it is called before commit and reset. It starts from the list already
// in the folder, if one can be read, so the entries of earlier installations stay and a later
// Uninstall covers them too.
void Installer::recordInstallation(const std::string& hostFolder) {
    auto record = InstallRecord::read(hostFolder).value_or(InstallRecord{});
    for (const auto& file : journal_->filesWritten()) {
        record.addFile(file);
    }
    for (const auto& folder : journal_->foldersMade()) {
        record.addFolder(folder);
    }
    for (const auto& file : services_.DDECV.filesWritten()) {
        record.addMenuFile(file);
    }
    // A list that cannot be written does not fail the installation. The user is told at once
    // through the note service, and the note is also kept for the final box, which is built after
    // this call.
    if (!record.write(hostFolder)) {
        const std::string note = "La liste " + std::string(InstallRecord::FileName) +
                                 " n'a pas pu être écrite : « taloset --uninstall » ne saura "
                                 "pas ce que cette installation a écrit.";
        notes_.push_back(note);
        if (services_.note) {
            services_.note(note);
        }
    }
}

// Works from the recorded list alone: without one, nothing is deleted and the run fails. Listed
// files go first, then menu files, the list itself, and last the folders, which can only be
// removed once they are empty.
InstallOutcome Installer::Uninstall(char driveLetter) {
    namespace fs = std::filesystem;
    const char drive = upper(driveLetter);
    const ShortString folder = ShortString(std::string(1, drive)) + ":\\" + InstallFolder_;
    const auto hostFolder = services_.drives.hostPath(folder);
    const auto record = hostFolder ? InstallRecord::read(*hostFolder) : std::nullopt;
    if (!record) {
        services_.boxes.show({BoxIcon::Error, "Erreur", "Erreur à la désinstallation",
                              "Aucune installation de TALORA n'est enregistrée dans " +
                                  shownPath(folder.view()) + " (la liste " +
                                  std::string(InstallRecord::FileName) + " manque)."});
        return InstallOutcome::Failed;
    }
    int removed = 0;
    std::vector<std::string> kept;
    // Shared by the file system calls below so that they report errors here instead of throwing;
    // one file that cannot be removed does not stop the rest.
    std::error_code ec;
    for (const auto& file : record->files) {
        const auto now = contentOf(file.path);
        if (!now) {
            continue; // already gone
        }
        // Deleted only when size and SHA-256 still match what was recorded, so a file edited since
        // stays. A file whose removal fails also lands in the kept list.
        if (now->size == file.content.size && now->sha256 == file.content.sha256 &&
            fs::remove(file.path, ec)) {
            ++removed;
        } else {
            kept.push_back(file.path);
        }
    }
    // Menu files are removed without comparing their content, and they are not counted in the
    // total shown.
    for (const auto& file : record->menuFiles) {
        fs::remove(file, ec);
    }
    // Removed before the walk below, which would otherwise report the list as a kept file, and
    // before the folders, which it would keep from being empty.
    fs::remove(*hostFolder + "/" + std::string(InstallRecord::FileName), ec);
    // The teacher's own files in the installation folder stay.
    if (fs::is_directory(*hostFolder, ec)) {
        for (const auto& entry : fs::recursive_directory_iterator(*hostFolder, ec)) {
            // The search in kept stops a modified file, already added by the first loop, from
            // being named twice.
            if (!entry.is_directory(ec) &&
                std::find(kept.begin(), kept.end(), entry.path().string()) == kept.end()) {
                kept.push_back(entry.path().string());
            }
        }
    }
    // Deepest folders first; one that still holds something stays.
    auto folders = record->folders;
    // Length is enough to order them: a subfolder's path contains its parent's and is longer, so
    // "/c/TALORA/SUB" comes before "/c/TALORA" and the parent is empty by its turn.
    std::sort(folders.begin(), folders.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const auto& made : folders) {
        fs::remove(made, ec); // removes an empty folder only
    }
    std::string detail = std::to_string(removed) + " fichiers retirés de " +
                         shownPath(folder.view()) + ", avec les entrées du menu.";
    if (!kept.empty()) {
        std::sort(kept.begin(), kept.end());
        detail += " Gardés, car créés ou modifiés depuis l'installation :";
        for (const auto& path : kept) {
            // Files inside the folder are shown relative to it, "/c/TALORA/A.TXT" as "A.TXT"; one
            // whose relative form would start with ".." is shown by its full path.
            const auto relative = fs::path(path).lexically_relative(*hostFolder);
            detail +=
                " " + (relative.empty() || *relative.begin() == ".." ? path : relative.string());
            detail += path == kept.back() ? "." : ",";
        }
    }
    services_.boxes.show({BoxIcon::Information, "Information", "Désinstallation terminée", detail});
    return InstallOutcome::Completed;
}

void Installer::noteUncheckedSet() {
    if (services_.unchecked) {
        return;
    }
    const std::string note = "Ce jeu de disquettes n'a pas de liste TALOSET.SUM : ses fichiers "
                             "ne peuvent pas être vérifiés avant d'être installés (--unchecked "
                             "fait taire cette remarque).";
    notes_.push_back(note);
    if (services_.note) {
        services_.note(note);
    }
}

void Installer::SetProgress(std::int32_t value) {
    if (value >= 0 && value <= 100) {
        services_.progressBar.show(static_cast<int>(value));
    }
}

InstallOutcome Installer::Button1Click(char driveLetter, int moduleChoice) {
    // Ctrl-C and SIGTERM end the run through the trap below.
    const InterruptGuard interrupts;
    targetDrive_ = upper(driveLetter);
    // Reason and notes are cleared so that a second run on the same object does not report those
    // of the first.
    failureReason_.clear();
    notes_.clear();
    const ShortString folder = ShortString(std::string(1, targetDrive_)) + ":\\" + InstallFolder_;
    const auto hostFolder = services_.drives.hostPath(folder);
    InstallOutcome outcome = InstallOutcome::Failed;
    try {
        // What a run that was killed left is taken back first.
        if (hostFolder) {
            if (const auto repaired = InstallJournal::repairLeftOver(*hostFolder)) {
                // Thrown while journal_ is still empty, so the trap below has nothing to roll back
                // and the other run's files are left alone.
                if (repaired->running) {
                    throw EInstallAbort("Une autre installation est en cours sur le disque " +
                                        std::string(1, targetDrive_) +
                                        ": ; attendez qu'elle finisse avant de relancer celle-ci.");
                }
                if (!repaired->complete) {
                    throw EInstallAbort("Une installation précédente sur le disque " +
                                        std::string(1, targetDrive_) + ": a été interrompue. " +
                                        undoneNote(*repaired));
                }
                // A leftover of a run that had in fact finished is passed over without a box; only
                // a run that was cut short is announced.
                if (!repaired->wasComplete) {
                    services_.boxes.show(
                        {BoxIcon::Information, "Information",
                         "Une installation précédente a été interrompue : elle est réparée.",
                         "L'installation précédente sur le disque " + std::string(1, targetDrive_) +
                             ": s'est arrêtée avant sa fin ; ce qu'elle avait écrit a été retiré "
                             "(" +
                             std::to_string(repaired->files) +
                             " fichiers). L'installation reprend depuis le début."});
                }
            }
        }
        const int code = services_.drives.createFolder(folder);
        abortUnlessFolderMade(folder.view(), code);
        if (hostFolder) {
            // Opened after createFolder because the journal is written inside that folder, and
            // before the first copy so that each copy can be reported to it.
            journal_ = InstallJournal::begin(*hostFolder);
            if (!journal_) {
                throw EInstallAbort("Le journal de l'installation ne peut pas être écrit dans " +
                                    shownPath(folder.view()) + " : " + systemReason(errno) + ".");
            }
            // Only a folder this run created is given to the journal; one that was there before
            // does not belong to this run and must survive its rollback.
            if (code == folder_code::Created) {
                journal_->folderMade(*hostFolder);
            }
        }
        if (moduleChoice == 0) {
            RunInstallScript(SourceFolder_, targetDrive_);
        } else {
            InstallRuntimeOnly(SourceFolder_, targetDrive_);
        }
        if (journal_) {
            // Recorded before the commit: if this throws, the journal is still open and the trap
            // takes the copies back. After the reset, the trap has nothing left to undo.
            recordInstallation(*hostFolder);
            journal_->commit();
            journal_.reset();
        }
        std::string notes;
        if (services_.notesInFinalBox) {
            for (const auto& note : notes_) {
                notes += (notes.empty() ? "" : "\n") + note;
            }
        }
        services_.boxes.show(
            {BoxIcon::Information, "Information", std::string(installer_text::Completed), notes});
        outcome = InstallOutcome::Completed;
    } catch (...) {
        // Rethrows the current exception to sort it by type in one place. An exception of unknown
        // type leaves the reason empty, and the interruption test below may then supply it.
        try {
            throw;
        } catch (const EInstallAbort& abort) {
            failureReason_ = abort.reason();
        } catch (const std::exception& error) {
            failureReason_ = error.what();
        } catch (...) {
        }
        if (failureReason_.empty() && interruptRequested()) {
            failureReason_ = reason_text::Interrupted;
        }
        // What this run wrote is taken back; a run that could not be taken
        // back whole says that it is incomplete.
        if (journal_) {
            const bool wrote = journal_->wroteAnything();
            const auto undone = journal_->rollBack();
            journal_.reset();
            // The note is added when something could not be undone, or when files really were
            // taken back. A run that failed before writing anything shows its reason alone.
            if (!undone.complete || (wrote && undone.files > 0)) {
                failureReason_ += (failureReason_.empty() ? "" : " ") + undoneNote(undone);
            }
        }
        // A box that throws is caught here so that the window is still closed and the program file
        // step below is still reached.
        try {
            services_.boxes.show(
                {BoxIcon::Error, "Erreur", std::string(installer_text::Failed), failureReason_});
        } catch (...) {
            // Nothing is left to tell the user with.
        }
    }
    if (services_.closeWindow) {
        try {
            services_.closeWindow();
        } catch (...) {
        }
    }
    // The installer removes itself from the installation medium's copy it
    // ran from; whether the system allows it is not examined. The system's
    // installed copy stays: it belongs to the package.
    if (!services_.programFile.empty() && !services_.installedProgram) {
        ::unlink(services_.programFile.c_str());
    }
    return outcome;
}

ShortString Installer::Joined(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const auto part : parts) {
        text += part;
    }
    // The parts are gathered in a std::string first, so the length is tested on the whole text
    // before it becomes a ShortString.
    if (!fitsShortString(text)) {
        throw EInstallAbort("Nom trop long (plus de 255 caractères) : « " + shownPath(text) +
                            " ».");
    }
    return ShortString(text);
}

std::string Installer::hostPathOrAbort(std::string_view dosPath) const {
    auto path = services_.drives.hostPath(dosPath);
    if (!path) {
        throw EInstallAbort("Le chemin « " + shownPath(dosPath) +
                            " » ne désigne aucun lecteur défini (TALORA_DRIVES) ou sort de son "
                            "lecteur.");
    }
    return std::move(*path);
}

void Installer::CreateProgramGroup(const ShortString& name) {
    const ShortString command = ShortString("[CreateGroup(") + name + ")]";
    try {
        services_.DDECV.executeMacro(command, false);
    } catch (...) {
        // The program menu's fate never touches the installation.
    }
}

// "C:\TALORA\TALOXE.EXE" is sent as "[AddItem(C:\TALORA\TALOXE.EXE)]". As with the group, a
// failure is dropped.
void Installer::AddProgramItem(const ShortString& commandLine) {
    const ShortString command = ShortString("[AddItem(") + commandLine + ")]";
    try {
        services_.DDECV.executeMacro(command, false);
    } catch (...) {
    }
}

void Installer::AddUninstallItem(char driveLetter) {
    // The try also covers Joined, whose EInstallAbort for a text too long would otherwise end an
    // installation over a menu entry.
    try {
        const std::string drive(1, upper(driveLetter));
        const ShortString program =
            Joined({drive, ":\\", InstallFolder_, "\\", installer_text::Uninstaller});
        if (!services_.drives.fileExists(program)) {
            return;
        }
        // For drive C the command starts "[AddItem(C:\TALORA\TALOSET --uninstall --drive C
        // --window,"; the comma separates the command line from the item's title.
        services_.DDECV.executeMacro(
            Joined({"[AddItem(", program, " --uninstall --drive ", drive, " --window", ",",
                    installer_text::UninstallItem, ")]"}),
            false);
    } catch (...) {
    }
}

void Installer::InstallRuntimeOnly(const ShortString& sourceFolder, char driveLetter) {
    const std::string drive(1, upper(driveLetter));
    const ShortString folder = Joined({drive, ":\\", InstallFolder_});
    // Read before the loops, because checkFor depends on checkList_ to give a file its expected
    // content.
    checkList_ = readCheckList(sourceFolder);
    if (!checkList_) {
        noteUncheckedSet();
    }
    struct RuntimeFile {
        std::string_view name;
        std::string_view installed;
        int progress;
    };
    static constexpr RuntimeFile files[] = {{"TALOXE.EX_", "TALOXE.EXE", 60},
                                            {"TALOXE.BM_", "TALOXE.BMP", 100}};
    // Both files are looked at before the first is copied.
    for (const auto& file : files) {
        // The path given for the check has no drive, "\TALORA\TALOXE.EXE", so it is the same
        // whichever drive is chosen.
        const std::string targetPath =
            std::string(Joined({"\\", InstallFolder_, "\\", file.installed}));
        checkSource(Joined({sourceFolder, file.name}), Joined({folder, "\\", file.installed}),
                    file.name, targetPath, false);
    }
    for (const auto& file : files) {
        const ShortString source = Joined({sourceFolder, file.name});
        const ShortString target = Joined({folder, "\\", file.installed});
        const auto check =
            checkFor(file.name, Joined({"\\", InstallFolder_, "\\", file.installed}), source);
        // Comes before the copy so that a failure on the second file can also undo the first,
        // putting back the versions that were there.
        beforeWriting(target);
        CopyCompressedFile(source, target, check ? &*check : nullptr);
        SetProgress(file.progress);
    }
    // The group comes first: the item's command names no group and goes into the active one.
    CreateProgramGroup(ShortString(installer_text::RuntimeGroup));
    AddProgramItem(folder + "\\TALOXE.EXE");
}

} // namespace talora
