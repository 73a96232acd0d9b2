#pragma once
// The file TALOVUE is started with (a double click in the file manager): a
// questionnaire, or an answer file whose line 2 names its questionnaire in
// the same folder.

#include "byte_stream.h"

#include <optional>
#include <string>
#include <string_view>

namespace talora {

enum class StartFileKind { Questionnaire, AnswerFile };

// An answer file when the name ends in ".REP" in any letter case; anything
// else is opened as a questionnaire.
StartFileKind startFileKind(std::string_view path);

// The start file as given when it exists, else the entry of its folder whose
// name matches it in another letter case; nullopt when neither exists.
std::optional<std::string> findStartFile(const std::string& path);

struct QuestionnaireLookup {
    std::optional<std::string> path; // the questionnaire's full name, when found
    std::string message;             // what went wrong otherwise (UTF-8)
};

// The questionnaire that the answer file at answerPath names on its line 2,
// looked for among the entries of the answer file's own folder: the exact
// spelling first, then a letter-case-folded match. Line 2 is only ever
// compared with the folder's entries, never made into a path.
QuestionnaireLookup questionnaireOfAnswerFile(FileSystem& files, const std::string& answerPath);

} // namespace talora
