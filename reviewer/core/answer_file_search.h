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

} // namespace talora
