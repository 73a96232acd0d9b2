#pragma once
// The answer files of a questionnaire's folder: every entry whose extension is
// REP in any letter case, whatever it is (hidden, read-only, a folder).

#include <string>
#include <string_view>
#include <vector>

namespace talora {

// In the order the folder gives them (no sorting); empty when the folder
// cannot be read.
std::vector<std::string> searchAnswerFiles(std::string_view folder);

// The same, sorted alphabetically with letter case ignored, as the chooser
// lists them.
std::vector<std::string> sortedAnswerFiles(std::string_view folder);

// The same sorted list, and from the same reading of the folder, the spelling
// of one more name in any letter case (its exact spelling when the folder
// holds it, else the first in byte order), so that the folder is not read a
// second time to find it; empty when the folder holds no such name.
std::vector<std::string> sortedAnswerFiles(std::string_view folder, std::string_view otherName,
                                           std::string& otherSpelling);

} // namespace talora
