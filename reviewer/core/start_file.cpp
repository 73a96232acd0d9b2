/*
 * Sorts out the file the program is started with. One function tells an answer file from a
 * questionnaire by its ending, one finds the real spelling of a path typed in another letter case,
 * and one reads the head of an answer file to find its questionnaire beside it. The two searches
 * list the folder through regularFiles and settle ties by byte order, so the result does not
 * depend on the order of the listing.
 */
#include "start_file.h"

#include "ansi.h"
#include "answer_file.h"
#include "dos_text_reader.h"
#include "marking/messages.h"
#include "paths.h"

#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace talora {
namespace {

// The regular files of a folder, in the order the folder gives them.
std::vector<std::string> regularFiles(const std::string& folder) {
    std::vector<std::string> names;
    // A bare file name has an empty folder part, which opendir would refuse; "." lists the current
    // folder instead.
    const std::string where = folder.empty() ? std::string(".") : folder;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(where.c_str()), ::closedir);
    if (!dir) {
        return names;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name(entry->d_name);
        struct stat info {};
        // stat follows links, so a link to a regular file is kept. Folders, "." and ".." among
        // them, and entries that stat cannot read are left out.
        if (::stat((where + "/" + name).c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            names.push_back(name);
        }
    }
    return names;
}

// A name from a file, fit for a message: its bytes in UTF-8, control bytes
// shown as "?".
std::string shownName(std::string_view ansiName) {
    std::string clean(ansiName);
    for (char& c : clean) {
        // Without the cast, an accented letter would be negative where char is signed, and would
        // pass for a control byte.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = '?';
        }
    }
    return ansiToUtf8(clean);
}

} // namespace

StartFileKind startFileKind(std::string_view path) {
    const auto name = fileNamePart(path);
    // The length is tested first because size() - 4 would wrap round for a shorter name.
    // "Test.rep" gives ".REP" and is an answer file.
    return name.size() >= 4 && asciiUpper(name.substr(name.size() - 4)) == ".REP"
               ? StartFileKind::AnswerFile
               : StartFileKind::Questionnaire;
}

std::optional<std::string> findStartFile(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        return path;
    }
    const std::string folder(folderPart(path));
    // Names that differ only in case: the first in byte order, whatever
    // order the folder gives them in.
    const std::string wanted = asciiUpper(fileNamePart(path));
    std::optional<std::string> first;
    for (const auto& name : regularFiles(folder)) {
        if (asciiUpper(name) == wanted && (!first || name < *first)) {
            first = name;
        }
    }
    if (first) {
        // The parts are joined without a separator, so the folder part must bring its own.
        return folder + *first;
    }
    return std::nullopt;
}

QuestionnaireLookup questionnaireOfAnswerFile(FileSystem& files, const std::string& answerPath) {
    AnswerSheet sheet;
    auto file = files.openForReading(answerPath);
    if (!file) {
        return {std::nullopt, std::string(text::OpenAnswerFileFailed)};
    }
    DosTextReader reader(*file);
    const bool read = readSheetHead(reader, sheet);
    // Closed before the result is looked at, so that the early returns below leave nothing open.
    file->close();
    if (!read) {
        return {std::nullopt, std::string(reader.overLimit() ? text::AnswerFileTooLarge
                                                             : text::OpenAnswerFileFailed)};
    }
    const std::string_view wanted = sheet.questionnaireName.view();
    if (wanted.empty()) {
        return {std::nullopt, std::string(text::StartQuestionnaireUnnamed)};
    }
    const std::string folder(folderPart(answerPath));
    std::optional<std::string> folded;
    for (const auto& name : regularFiles(folder)) {
        const auto ansiName = utf8ToAnsi(name);
        if (!ansiName) {
            continue;
        }
        if (*ansiName == wanted) {
            return {folder + name, {}};
        }
        // Only remembered: an exact spelling may still come later in the listing and wins over it.
        if (asciiUpper(*ansiName) == asciiUpper(wanted) && (!folded || name < *folded)) {
            folded = name; // the first in byte order
        }
    }
    if (folded) {
        return {folder + *folded, {}};
    }
    return {std::nullopt, std::string(text::StartQuestionnaireMissing) + " : " + shownName(wanted) +
                              "\r" + std::string(text::StartQuestionnaireWhere)};
}

} // namespace talora
