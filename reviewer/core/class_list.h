#pragma once
// The class list: one pupil a line in a text file (UTF-8 or Windows-1252),
// CLASSE.TXT beside the questionnaire or a file the teacher names. Set against
// the sheets of a class, it tells who is absent (a line of the list with no
// sheet) and which sheets bear a name the list does not hold.

#include "class_results.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talora {

inline constexpr std::string_view ClassListName = "CLASSE.TXT";

struct ClassList {
    std::string path;               // host path
    std::vector<std::string> names; // Windows-1252, blanks around removed, in the file's order
};

// Reads a class list: a file that is valid UTF-8 (with or without its
// signature) is taken as UTF-8, any other as Windows-1252; lines end with
// CR LF, LF or CR; blank lines are skipped. nullopt, with the reason in
// French in *error, when the file cannot be read.
std::optional<ClassList> ReadClassList(const std::string& path, std::string* error);

// CLASSE.TXT in the questionnaire's folder, its exact spelling first, then
// any letter case (the first in byte order); empty when there is none.
std::string classListBeside(std::string_view questionnairePath);
// The same for the class collected from that folder, whose reading of the
// folder found CLASSE.TXT's spelling: the folder is not read a second time.
std::string classListBeside(std::string_view questionnairePath, const ClassResults& results);

struct UnknownSheet {
    std::string answerFile; // host name
    std::string pupilName;  // Windows-1252
};

struct ClassRoll {
    std::string listPath;
    std::vector<std::string> absent;   // lines of the list with no sheet, in the list's order
    std::vector<UnknownSheet> unknown; // sheets whose name no line holds, in the sheets' order
};

// The absent pupils and the unknown names. A line of the list is present
// when one sheet of the class bears its name; a name written twice in the
// list is one pupil.
ClassRoll CallRoll(const ClassList& list, const ClassResults& results);

// The roll of the class: the named list, else CLASSE.TXT beside the
// questionnaire; none without a list. A list that cannot be read is shown in
// the error box; failed only when it was the named one (CLASSE.TXT is then
// left aside).
struct RollCall {
    bool failed = false;
    std::optional<ClassRoll> roll;
};
RollCall CallClassRoll(const std::string& named, std::string_view questionnairePath,
                       const ClassResults& results, const ReviewContext& context);

} // namespace talora
