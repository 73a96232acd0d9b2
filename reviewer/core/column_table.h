#pragma once
// A table of the class tools, described once: its columns (title, what their
// cells hold, what they measure), its rows (with a title of their own when
// the table reads across) and every cell's text and sort key. The class
// dialog shows such a table through one model; the headless tools and the
// workbook take their titles and cells from the same description.

#include <limits>
#include <string>
#include <vector>

namespace talora {

// What a cell holds, which decides how each view writes it.
enum class CellKind {
    Text,    // a text of the sheet or of the class tools
    Moment,  // a date and time as the sheet writes it, else a text
    Calls,   // the sheet's help calls: a text that is most often a count
    Count,   // a whole number
    Mark,    // a mark to the cent
    Share,   // a share of the pupils, shown as a whole percentage ("75 %")
    Percent, // a figure in per cent to the hundredth ("63.33 %"), "—" when none
    Number,  // a figure to the hundredth ("2.33", "+0.50"), "—" when none
};

// A kind written as text (left-aligned in a text table, guarded in CSV).
bool isTextKind(CellKind kind);

// How a cell stands out: a question that sets the pupils apart poorly, a
// key to check.
enum class CellTone { Plain, Weak, WrongKey };

// The sort key of a figure that has none: it sorts before every value.
inline constexpr double NoValueKey = std::numeric_limits<double>::lowest();

struct TableColumn {
    std::string title; // UTF-8
    CellKind kind = CellKind::Text;
    std::string explanation; // what the column measures; empty when its title says it
};

struct TableCell {
    std::string text;   // UTF-8, as every view shows it
    double sortKey = 0; // the value of a number; texts sort by their text
    CellKind kind = CellKind::Text;
    std::string note; // what the cell's tool tip says besides its text; may be empty
    CellTone tone = CellTone::Plain;
};

struct TableRow {
    std::string title; // empty when the table's rows have no title
    std::string explanation;
    std::vector<TableCell> cells; // one per column
};

struct ColumnTable {
    std::vector<TableColumn> columns;
    std::vector<TableRow> rows;
};

} // namespace talora
