#pragma once
// The class tools: the marks of every sheet of a questionnaire, and the
// figures of every question. Both print on the output stream and write no file.

#include "review_state.h"

#include <ostream>
#include <string>

namespace talora {

enum class TableFormat { Text, Csv };

// --summary: one row per sheet, the files left out and why, then the class.
int runSummary(const std::string& questionnaire, TableFormat format, const ReviewContext& context,
               std::ostream& out, std::ostream& err);
// --stats: per question, the share fully right, each proposal's tick share,
// the discrimination index and a flag on misleading proposals.
int runStats(const std::string& questionnaire, TableFormat format, const ReviewContext& context,
             std::ostream& out, std::ostream& err);

// A CSV field with standard quoting; a text that a spreadsheet would take for
// a formula (starting with =, +, -, @, a tab or a CR) is kept as text with a
// leading apostrophe.
std::string csvField(const std::string& utf8, bool isText = true);

} // namespace talora
