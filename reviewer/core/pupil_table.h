#pragma once
// The class's pupils table, described once: for each column its title, the
// text of its cells, how it sorts and what kind of value it holds. The
// headless summary, the workbook's "Élèves" sheet and the class dialog show
// their columns from it.

#include "class_results.h"
#include "column_table.h"

#include <span>
#include <string>
#include <string_view>

namespace talora {

enum class PupilColumn {
    File,      // the answer file's name
    Pupil,     // the name on the sheet
    Start,     // the sheet's start, as written on it
    End,       // the sheet's end
    HelpCalls, // as written on the sheet
    Good,      // the tally's counts
    Bad,
    Forgotten,
    ScaleMark,  // from the grading scale
    ReportMark, // the printed report's, on 20
    Remark,     // duplicates and missing answers, or nothing
};

struct PupilColumnInfo {
    PupilColumn column;
    std::string_view title; // UTF-8, as the dialog and the workbook show it
    CellKind kind;
};

// Every column, in the order of the summary and the workbook.
std::span<const PupilColumnInfo> pupilColumns();
const PupilColumnInfo& pupilColumn(PupilColumn column);

// The cell's text in UTF-8, the same in every view: counts as integers,
// marks to the cent ("12.50"), the remarks joined by "; ".
std::string pupilCellText(const PupilResult& pupil, PupilColumn column);
// The value a number column sorts by (the mark itself, not its text); 0 for
// the columns of texts, which sort by their text.
double pupilSortKey(const PupilResult& pupil, PupilColumn column);

} // namespace talora
