#pragma once
// The class's questions table, described once: for each column its title,
// its name in the CSV, what it measures, the text of its cells, how it sorts
// and how a cell stands out. The class dialog's "Questions" tab shows it;
// the statistics' CSV and the workbook's "Questions" sheet name their
// columns from it.

#include "class_results.h"
#include "column_table.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace talora {

enum class QuestionColumn {
    Question,      // its number, from 1
    FullyRight,    // the share of the pupils with every correct proposal, no wrong one
    UpperLowerGap, // the older upper group's share less the lower group's
    Facility,      // the item figures, in QuestionFigure's order
    StandardDeviation,
    IntendedWeight,
    EffectiveWeight,
    DiscriminationIndex,
    DiscriminativeEfficiency,
};

struct QuestionColumnInfo {
    QuestionColumn column;
    std::string_view title;   // UTF-8, as the dialog and the workbook show it
    std::string_view csvName; // as the statistics' CSV names it
    std::string_view explanation;
    CellKind kind;
};

// Every column, in the dialog's order.
std::span<const QuestionColumnInfo> questionColumns();
const QuestionColumnInfo& questionColumn(QuestionColumn column);
// The item figure a column shows, if it shows one.
std::optional<QuestionFigure> itemFigure(QuestionColumn column);

// The cell's text in UTF-8: "3", "75 %", "+0.50", "63.33 %", "—" for a
// figure the class gives none of.
std::string questionCellText(const QuestionFigures& question, QuestionColumn column);
// The value the column sorts by; NoValueKey for a figure that has none.
double questionSortKey(const QuestionFigures& question, QuestionColumn column);
// The cell as the CSV writes it: shares and gaps to three decimals
// ("0.750"), figures to two, empty when none.
std::string questionCsvCell(const QuestionFigures& question, QuestionColumn column);
// A question's warnings on its number, a key to check on its discrimination
// index, a weak question on its efficiency or its effective weight.
CellTone questionCellTone(const QuestionFigures& question, QuestionColumn column);
// The cell's tool tip: the question's warnings ("Attention : …", one a
// line) on its number, what the figure measures on a figure, else nothing.
std::string questionCellNote(const QuestionFigures& question, QuestionColumn column);

// The table of every question of the analysis.
ColumnTable questionTable(const ItemAnalysis& analysis);

} // namespace talora
