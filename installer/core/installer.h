#pragma once
// The installer's engine: the run-wide values, the start handler with its
// one error trap, the installation script, the two copies, the program menu
// commands and the installation of the test-taking program alone. No
// windows: a window or the headless front end gives the services.

#include "check_list.h"
#include "dde_conversation.h"
#include "host_drives.h"
#include "install_errors.h"
#include "install_journal.h"
#include "installer_ports.h"
#include "lz_library.h"
#include "message_boxes.h"
#include "short_string.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talora {

namespace installer_text {
inline constexpr std::string_view ApplicationTitle = "INSTALLE";
inline constexpr std::string_view InstallFolder = "TALORA";
inline constexpr std::string_view ScriptName = "TALOSET.INF";
inline constexpr std::string_view Completed = "Installation terminée";
inline constexpr std::string_view Failed = "Erreur à l'installation";
inline constexpr std::string_view InsertNextDiskette = "Insérez la disquette suivante";
inline constexpr std::string_view CopyFailed = "Erreur en copie de fichier.";
inline constexpr std::string_view RuntimeGroup = "Brevia pour Windows";
// The uninstaller a full installation lays down in its folder, and the menu
// item that runs it (ANSI).
inline constexpr std::string_view Uninstaller = "TALOSET";
inline constexpr std::string_view UninstallItem = "D\xE9sinstaller";
} // namespace installer_text

// Everything the engine uses from outside. References must outlive the
// Installer.
struct InstallerServices {
    MessageBoxes& boxes;
    ScreenCursor& cursor;
    ProgressBar& progressBar;
    DisketteClock& disketteClock;
    DriveSystem& drives;
    LzLibrary& lz;
    // The conversation with the program menu, opened by the window's maker
    // (see openProgramManagerConversation).
    DdeConversation& DDECV;
    InstallerFiles& files;
    // The installer's own program file, a host path: the script lies beside
    // it, the copy error box is captioned with its name, and it is deleted
    // at the end of a run.
    std::string programFile;
    // Closes the window at the end of a run; may be empty.
    std::function<void()> closeWindow;
    // The system's own installed copy (the Debian package's), not a copy
    // from the installation medium: it reads the script from the source
    // folder, and it never removes its program file.
    bool installedProgram = false;
    // A set without check list installs with a note saying that it cannot
    // be checked; set, the note is not given.
    bool unchecked = false;
    // Shows a note to the user at once (a line on standard error); may be
    // empty.
    std::function<void(const std::string&)> note;
    // The notes of a run are also the detail of its "Installation terminée"
    // box (the window's way of keeping them in sight).
    bool notesInFinalBox = false;
};

struct ScriptStep;

enum class InstallOutcome { Completed, Failed };

// Opens the conversation with the program menu: service and topic "PROGMAN".
// Done when the window is made; nothing is shown when nobody answers.
void openProgramManagerConversation(DdeConversation& conversation);

// The drive list: "C" always first and never tested, then D, E, F and G when
// they are fixed disks.
std::vector<char> offeredDrives(const DriveSystem& drives);

// A signed 32-bit decimal integer: an optional "+" or "-", then digits, and
// nothing else. EConvertError for anything else, the empty text included.
std::int32_t StrToInt(std::string_view text);

class Installer {
public:
    // sourceFolder: the first command-line argument (ANSI), unchanged.
    // A folder given without its final separator is taken with it.
    Installer(InstallerServices& services, ShortString sourceFolder);
    ~Installer();
    Installer(const Installer&) = delete;
    Installer& operator=(const Installer&) = delete;

    // Run-wide values.
    [[nodiscard]] const ShortString& SourceFolder() const { return SourceFolder_; }
    [[nodiscard]] const ShortString& InstallFolder() const { return InstallFolder_; }
    [[nodiscard]] char targetDrive() const { return targetDrive_; }

    // The start button: creates X:\TALORA, runs the chosen installation
    // (module 0: the script; any other: the test-taking program alone) in the
    // one error trap, reports the outcome, closes the window, then deletes the
    // program file whatever the outcome.
    InstallOutcome Button1Click(char driveLetter, int moduleChoice);

    // Takes away what the installations on that drive wrote, as their list
    // TALOSET.LST beside the installed programs says: their files (those
    // changed since stay), the folders they made (unless something else is
    // in them), their menu entries and icons. The teacher's own files stay,
    // and the final box says which were kept.
    InstallOutcome Uninstall(char driveLetter);

    // The progress operation: 0 to 100 are shown at once, other values leave
    // the bar as it was.
    void SetProgress(std::int32_t value);

    // The installation steps; each raises to give up the run.
    void RunInstallScript(const ShortString& sourceFolder, char driveLetter);
    void InstallRuntimeOnly(const ShortString& sourceFolder, char driveLetter);
    // With a check, the copy takes its target's name only when its content
    // has that size and SHA-256; otherwise the run is given up and a file
    // already at the target is kept.
    void CopyCompressedFile(const ShortString& source, const ShortString& target,
                            const hostio::ContentCheck* check = nullptr);
    void CopyPlainFile(const ShortString& source, const ShortString& target,
                       const hostio::ContentCheck* check = nullptr);
    // Never raise, never wait.
    void CreateProgramGroup(const ShortString& name);
    void AddProgramItem(const ShortString& commandLine);
    // The item "Désinstaller" in the active group: the uninstaller in the
    // installation folder on that drive, when the installation laid one
    // down, run on that drive.
    void AddUninstallItem(char driveLetter);

    // The parts one after the other; EInstallAbort when the result would not
    // fit in 255 characters (a cut name would name another file).
    static ShortString Joined(std::initializer_list<std::string_view> parts);

private:
    // The folder of diskette number once it is there, asking for it when it
    // is not (never when it already is).
    ShortString askForDiskette(const ShortString& sourceFolder, char number);
    // The folder that holds diskette number now: the source folder when
    // its label file is there (or for the first diskette), or the folder
    // DISKn beside a source folder DISK1; nullopt when it is not there yet.
    [[nodiscard]] std::optional<ShortString> disketteFolder(const ShortString& sourceFolder,
                                                            char number) const;
    [[nodiscard]] std::string hostPathOrAbort(std::string_view dosPath) const;
    // The whole script, read and checked against the list before any step.
    [[nodiscard]] std::string readScript(const ShortString& sourceFolder);
    [[nodiscard]] std::vector<ScriptStep> parseScript(std::string_view bytes,
                                                      char driveLetter) const;
    // Everything that can be checked before the first copy.
    void checkBeforeCopying(const std::vector<ScriptStep>& steps, const ShortString& sourceFolder,
                            char driveLetter);
    // The files of one diskette: there, and of the size the list gives.
    void checkDisketteFiles(const std::vector<ScriptStep>& steps, char disk,
                            const ShortString& folder);
    void checkSource(const ShortString& source, const ShortString& target, std::string_view name,
                     std::string_view targetPath, bool plain);
    // Tells the journal before a copy writes its target.
    void beforeWriting(const ShortString& target);
    // A folder the run has made, for the journal.
    void folderMade(std::string_view dosFolder);
    void noteUncheckedSet();
    // Adds what this run wrote to the drive's list of installed files.
    void recordInstallation(const std::string& hostFolder);
    // TALOSET.SUM of the first diskette; nullopt when the set has none.
    [[nodiscard]] std::optional<CheckList> readCheckList(const ShortString& sourceFolder) const;
    // The check of a file of the set: none without a list; a file the list
    // does not name gives up the run.
    [[nodiscard]] std::optional<hostio::ContentCheck>
    checkFor(std::string_view name, std::string_view target, const ShortString& source) const;

    InstallerServices& services_;
    ShortString SourceFolder_;
    ShortString InstallFolder_{installer_text::InstallFolder};
    char targetDrive_ = 'C';
    std::optional<CheckList> checkList_;
    std::string failureReason_;
    std::unique_ptr<InstallJournal> journal_;
    std::vector<std::string> notes_;
};

// True when a name taken from the script stays inside the folder it is put
// after: not empty, no leading separator, no drive, no ".." anywhere.
bool staysInside(std::string_view relativeName);

} // namespace talora
