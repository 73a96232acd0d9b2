// The installation script TALOSET.INF: read once from top to bottom, each
// directive performed as it is met.

#include "dos_text_reader.h"
#include "installer.h"
#include "paths.h"

namespace talora {
namespace {

// A line that the script could not give: the run ends there.
ShortString checked(const LineResult& line) {
    if (!line.ok) {
        throw EInOutError("Erreur de lecture du script d'installation");
    }
    return line.text;
}

struct FileEntry {
    bool plain = false;
    std::string_view sourceName;
    std::string_view targetPath;
};

// "[@]?<one ignored character><source name> <target path>".
FileEntry parseFileEntry(std::string_view line) {
    FileEntry entry;
    entry.plain = !line.empty() && line.front() == '@';
    const std::size_t nameStart = entry.plain ? 2 : 1;
    const auto space = line.find(' ');
    // An entry needs a source name and a target: anything else would copy
    // the source folder itself or onto the drive's root.
    if (space == std::string_view::npos || space <= nameStart || space + 1 >= line.size()) {
        throw EInstallAbort();
    }
    entry.sourceName = line.substr(nameStart, space - nameStart);
    entry.targetPath = line.substr(space + 1);
    return entry;
}

} // namespace

void Installer::askForDiskette(const ShortString& sourceFolder, char number) {
    const ShortString label = Joined({sourceFolder, "DISK.", std::string_view(&number, 1)});
    for (;;) {
        services_.boxes.show(
            {BoxIcon::Information, "Information", std::string(installer_text::InsertNextDiskette)});
        services_.disketteClock.afterPrompt();
        if (services_.drives.fileExists(label)) {
            return;
        }
        services_.disketteClock.beforeRepeat();
    }
}

void Installer::RunInstallScript(const ShortString& sourceFolder, char driveLetter) {
    const std::string drive(1, driveLetter);
    const std::string scriptPath =
        std::string(folderPart(services_.programFile)) + std::string(installer_text::ScriptName);
    auto file = services_.files.openForReading(scriptPath);
    if (!file) {
        throw EInOutError("Impossible d'ouvrir le script d'installation");
    }
    DosTextReader script(*file);
    const auto nextLine = [&] { return checked(script.readLine()); };
    for (;;) {
        const ShortString line = nextLine();
        const std::string_view key = line.view().substr(0, 5);
        if (key == "[LIBR") {
            const std::int32_t required = StrToInt(nextLine());
            if (services_.drives.freeSpace(driveLetter) < required) {
                throw EInstallAbort();
            }
        } else if (key == "[DISK") {
            if (line.size() >= 7 && line.byteAt(6) > '1') {
                askForDiskette(sourceFolder, static_cast<char>(line.byteAt(6)));
            }
        } else if (key == "[REPE") {
            const int code = services_.drives.createFolder(Joined({drive, ":", nextLine()}));
            if (code != folder_code::Created && code != folder_code::AlreadyExists) {
                throw EInstallAbort();
            }
        } else if (key == "[FICH") {
            const ShortString entryLine = nextLine();
            const FileEntry entry = parseFileEntry(entryLine);
            const ShortString source = Joined({sourceFolder, entry.sourceName});
            const ShortString target = Joined({drive, ":", entry.targetPath});
            if (entry.plain) {
                CopyPlainFile(source, target);
            } else {
                CopyCompressedFile(source, target);
            }
        } else if (key == "[PROG") {
            SetProgress(StrToInt(nextLine()));
        } else if (key == "[GROU") {
            CreateProgramGroup(nextLine());
        } else if (key == "[ITEM") {
            AddProgramItem(ShortString(drive) + ":\\" + InstallFolder_ + "\\" + nextLine());
        }
        const bool atEnd = script.atEnd();
        if (script.failed()) {
            throw EInOutError("Erreur de lecture du script d'installation");
        }
        if (atEnd) {
            file->close();
            return;
        }
    }
}

} // namespace talora
