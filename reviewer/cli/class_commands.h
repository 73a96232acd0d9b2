#pragma once
// The class tools: the marks of every sheet of a questionnaire, the figures
// of every question, every pupil's ticks, and the class's workbook. The first
// three print on the output stream and write no file; the export writes the
// one workbook it is given.

#include "marking/review_state.h"

#include <ostream>
#include <string>

namespace talora {

enum class TableFormat { Text, Csv };

// --summary: one row per sheet, the files left out and why, then the class;
// with a class list (classList, or CLASSE.TXT beside the questionnaire) the
// absent pupils and the unknown names too.
int runSummary(const std::string& questionnaire, TableFormat format, const ReviewContext& context,
               std::ostream& out, std::ostream& err, const std::string& classList = {});
// --stats: per question, the share fully right, each proposal's tick share,
// the upper-lower gap, a flag on misleading proposals and the item figures
// (facility, spread, weights, discrimination index and efficiency, with
// their warnings); then the test's figures of the sheets' totals.
int runStats(const std::string& questionnaire, TableFormat format, const ReviewContext& context,
             std::ostream& out, std::ostream& err);

// --answers: one row per sheet, one column per question, the numbers of the
// ticked proposals; a last row with each question's share fully right. The
// text table marks each cell: "✓" all right, "✗" partly wrong, "·" no tick.
// With a class list, the absent pupils and the unknown names follow.
int runAnswers(const std::string& questionnaire, TableFormat format, const ReviewContext& context,
               std::ostream& out, std::ostream& err, const std::string& classList = {});
// --export: the class's workbook (.xlsx) written to output.
int runExport(const std::string& questionnaire, const std::string& output,
              const ReviewContext& context, std::ostream& err, const std::string& classList = {});

// A CSV field with standard quoting; a text that a spreadsheet would take for
// a formula (starting with =, +, -, @, a tab or a CR) is kept as text with a
// leading apostrophe.
std::string csvField(const std::string& utf8, bool isText = true);

} // namespace talora
