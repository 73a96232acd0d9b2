/*
 * Drives one installation from the start button to the end of the run. Button1Click records the
 * drive, makes the folder and hands over to the script or to InstallRuntimeOnly; a step gives up
 * by throwing, and the handler turns what it catches into failureReason_ and an error box. Success
 * and failure then share one ending: the window first, the program file second. Paths stay in DOS
 * form until hostPathOrAbort translates one for the host.
 */
#include "installer.h"

#include "ansi.h"
#include "failure_reasons.h"
#include "interruption.h"
#include "numbers.h"

#include <limits>
#include <unistd.h>

namespace talora {
namespace {

// Changes ASCII letters only, whatever the locale: 'd' becomes 'D', while a digit or an accented
// byte comes back unchanged.
char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

void openProgramManagerConversation(DdeConversation& conversation) {
    conversation.setLink("PROGMAN", "PROGMAN");
}

std::vector<char> offeredDrives(const DriveSystem& drives) {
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
    // Tested before the general failure so that 3000000000, above the limit of 2147483647, is
    // reported as out of range and not as something other than an integer.
    if (parsed.status == NumberStatus::OutOfRange) {
        throw EConvertError("« " + ansiToUtf8(text) + " » est hors des limites");
    }
    if (!parsed) {
        throw EConvertError("« " + ansiToUtf8(text) + " » n'est pas un nombre entier");
    }
    return parsed.value;
}

Installer::Installer(InstallerServices& services, ShortString sourceFolder)
    : services_(services), SourceFolder_(std::move(sourceFolder)) {}

void Installer::SetProgress(std::int32_t value) {
    if (value >= 0 && value <= 100) {
        services_.progressBar.show(static_cast<int>(value));
    }
}

InstallOutcome Installer::Button1Click(char driveLetter, int moduleChoice) {
    // Ctrl-C and SIGTERM end the run through the trap below.
    const InterruptGuard interrupts;
    targetDrive_ = upper(driveLetter);
    failureReason_.clear();
    const ShortString folder = ShortString(std::string(1, targetDrive_)) + ":\\" + InstallFolder_;
    // The code is only kept here and judged inside the try, so a folder that could not be made
    // ends in the same error box as a failed copy.
    const int code = services_.drives.createFolder(folder);
    InstallOutcome outcome = InstallOutcome::Failed;
    try {
        abortUnlessFolderMade(folder.view(), code);
        if (moduleChoice == 0) {
            RunInstallScript(SourceFolder_, targetDrive_);
        } else {
            InstallRuntimeOnly(SourceFolder_, targetDrive_);
        }
        services_.boxes.show(
            {BoxIcon::Information, "Information", std::string(installer_text::Completed)});
        // Set last: if the completion box itself throws, the run still counts as Failed.
        outcome = InstallOutcome::Completed;
    } catch (...) {
        try {
            // Rethrown to sort it by type; an exception of neither type below leaves the reason
            // empty.
            throw;
        } catch (const EInstallAbort& abort) {
            failureReason_ = abort.reason();
        } catch (const std::exception& error) {
            failureReason_ = error.what();
        } catch (...) {
        }
        // An interruption only fills in a missing reason; one given by the exception is kept.
        if (failureReason_.empty() && interruptRequested()) {
            failureReason_ = reason_text::Interrupted;
        }
        try {
            services_.boxes.show(
                {BoxIcon::Error, "Erreur", std::string(installer_text::Failed), failureReason_});
        } catch (...) {
            // Nothing is left to tell the user with.
        }
    }
    if (services_.closeWindow) {
        // An exception from closing is dropped so that the deletion below and the return are still
        // reached.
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
    // Measured on the std::string, before the conversion: 255 bytes pass, 256 throw.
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

void Installer::AddProgramItem(const ShortString& commandLine) {
    const ShortString command = ShortString("[AddItem(") + commandLine + ")]";
    try {
        services_.DDECV.executeMacro(command, false);
    } catch (...) {
    }
}

void Installer::InstallRuntimeOnly(const ShortString& sourceFolder, char driveLetter) {
    const std::string drive(1, upper(driveLetter));
    const ShortString folder = Joined({drive, ":\\", InstallFolder_});
    checkList_ = readCheckList(sourceFolder);
    const auto copy = [&](std::string_view name, std::string_view installed) {
        // No separator is added between the two, so sourceFolder must bring its own: "A:\" gives
        // "A:\TALOXE.EX_".
        const ShortString source = Joined({sourceFolder, name});
        // The check is asked for under the target's path without its drive, "\TALORA\TALOXE.EXE"
        // for the first file, so it does not depend on the drive chosen.
        const auto check = checkFor(name, Joined({"\\", InstallFolder_, "\\", installed}), source);
        CopyCompressedFile(source, Joined({folder, "\\", installed}), check ? &*check : nullptr);
    };
    copy("TALOXE.EX_", "TALOXE.EXE");
    SetProgress(60);
    copy("TALOXE.BM_", "TALOXE.BMP");
    SetProgress(100);
    // Reached only when both copies have returned, since a failed one raises and skips the menu
    // commands.
    CreateProgramGroup(ShortString(installer_text::RuntimeGroup));
    AddProgramItem(folder + "\\TALOXE.EXE");
}

} // namespace talora
