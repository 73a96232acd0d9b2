/*
 * Builds the table of questions, one row each, from the item analysis. Three columns are described
 * by hand and the others are generated from the item figure texts. The cell functions first ask
 * itemFigure whether a column is one of those figures, hand it to the shared formatters if so, and
 * otherwise switch over the three. questionTable then puts text, sort key, kind, note and tone
 * together for each cell.
 */
#include "question_table.h"

#include "marking/marks.h"
#include "numbers.h"

#include <array>

namespace talora {
namespace {

constexpr std::string_view FullyRightExplanation =
    "Part des élèves qui ont coché toutes les propositions justes et aucune fausse.";

// The 3 counts the columns written out in makeColumns; the figures start at that index, so the
// number recurs in the loop there.
constexpr int ColumnCount = 3 + QuestionFigureCount;

std::array<QuestionColumnInfo, ColumnCount> makeColumns() {
    std::array<QuestionColumnInfo, ColumnCount> columns{{
        {QuestionColumn::Question, "Question", "question", {}, CellKind::Count},
        {QuestionColumn::FullyRight, "Entièrement juste", "entièrement juste",
         FullyRightExplanation, CellKind::Share},
        {QuestionColumn::UpperLowerGap, upperLowerGapText().name, upperLowerGapText().csvName,
         upperLowerGapText().explanation, CellKind::Number},
    }};
    // Column 3 + i takes figure i, which holds only while QuestionColumn lists the figures right
    // after the first three columns and in the order of QuestionFigure. itemFigure reverses the
    // same arithmetic.
    for (int i = 0; i < QuestionFigureCount; ++i) {
        const FigureText& text = figureText(static_cast<QuestionFigure>(i));
        columns[static_cast<std::size_t>(3 + i)] = {static_cast<QuestionColumn>(3 + i), text.name,
                                                    text.csvName, text.explanation,
                                                    CellKind::Percent};
    }
    return columns;
}

const std::array<QuestionColumnInfo, ColumnCount>& columnTable() {
    // Built once, at the first call, and kept for the whole run, so the spans and references
    // handed out stay valid.
    static const std::array<QuestionColumnInfo, ColumnCount> columns = makeColumns();
    return columns;
}

} // namespace

std::span<const QuestionColumnInfo> questionColumns() {
    return columnTable();
}

const QuestionColumnInfo& questionColumn(QuestionColumn column) {
    return columnTable()[static_cast<std::size_t>(column)];
}

// Nullopt marks one of the three leading columns. Facility, the first figure column, gives 0, the
// next one 1, and so on; a column added after the figures would be cast to a figure that does not
// exist.
std::optional<QuestionFigure> itemFigure(QuestionColumn column) {
    const int first = static_cast<int>(QuestionColumn::Facility);
    const int at = static_cast<int>(column);
    if (at < first) {
        return std::nullopt;
    }
    return static_cast<QuestionFigure>(at - first);
}

std::string questionCellText(const QuestionFigures& q, QuestionColumn column) {
    if (const auto figure = itemFigure(column)) {
        return figureShownCell(q.item, *figure);
    }
    switch (column) {
    case QuestionColumn::Question:
        return integerText(q.question);
    case QuestionColumn::FullyRight:
        return percentCell(q.fullyRightShare);
    case QuestionColumn::UpperLowerGap:
        return gapCell(q.upperLowerGap);
    default:
        return {};
    }
}

double questionSortKey(const QuestionFigures& q, QuestionColumn column) {
    if (const auto figure = itemFigure(column)) {
        // A figure without a value still needs a place in the sort, which NoValueKey gives it; its
        // cell shows a dash or words instead of a number.
        return figureValue(q.item, *figure).value_or(NoValueKey);
    }
    switch (column) {
    case QuestionColumn::Question:
        return q.question;
    case QuestionColumn::FullyRight:
        return q.fullyRightShare;
    case QuestionColumn::UpperLowerGap:
        return q.upperLowerGap;
    default:
        return 0;
    }
}

std::string questionCsvCell(const QuestionFigures& q, QuestionColumn column) {
    if (const auto figure = itemFigure(column)) {
        return figureCsvCell(figureValue(q.item, *figure));
    }
    switch (column) {
    case QuestionColumn::Question:
        return integerText(q.question);
    case QuestionColumn::FullyRight:
        // The CSV keeps the share and the gap as plain fractions with three decimals, such as
        // 0.625, where the screen formats them through percentCell and gapCell.
        return fixedText(q.fullyRightShare, 3);
    case QuestionColumn::UpperLowerGap:
        return fixedText(q.upperLowerGap, 3);
    default:
        return {};
    }
}

// The tones follow the tests behind itemWarnings, but each figure cell looks at its own test
// alone. With a negative index, the question's number gets only WrongKey, yet a negative
// covariance still tones the effective weight cell Weak.
CellTone questionCellTone(const QuestionFigures& q, QuestionColumn column) {
    const ItemFigures& item = q.item;
    switch (column) {
    case QuestionColumn::Question:
        if (itemWarnings(item).empty()) {
            return CellTone::Plain;
        }
        // Some warning exists at this point; a negative index outranks the others because it casts
        // doubt on the key itself.
        return item.negativeDiscrimination() ? CellTone::WrongKey : CellTone::Weak;
    case QuestionColumn::DiscriminationIndex:
        return item.negativeDiscrimination() ? CellTone::WrongKey : CellTone::Plain;
    case QuestionColumn::DiscriminativeEfficiency:
        return item.lowEfficiency() ? CellTone::Weak : CellTone::Plain;
    case QuestionColumn::EffectiveWeight:
        return item.negativeCovariance ? CellTone::Weak : CellTone::Plain;
    default:
        return CellTone::Plain;
    }
}

// Figure cells carry their column's explanation, and the question's number carries its warnings,
// one per line. The share and the gap get no cell note; their explanations are on the column only.
std::string questionCellNote(const QuestionFigures& q, QuestionColumn column) {
    if (itemFigure(column)) {
        return std::string(questionColumn(column).explanation);
    }
    if (column != QuestionColumn::Question) {
        return {};
    }
    std::string lines;
    for (const std::string& warning : itemWarnings(q.item)) {
        // The brackets make the right side a std::string first, so the separator, a bare character
        // pointer, can be joined to it.
        lines += (lines.empty() ? "" : "\n") + ("Attention : " + warning);
    }
    return lines;
}

ColumnTable questionTable(const ItemAnalysis& analysis) {
    ColumnTable table;
    for (const QuestionColumnInfo& info : questionColumns()) {
        table.columns.push_back(
            {std::string(info.title), info.kind, std::string(info.explanation)});
    }
    for (const QuestionFigures& q : analysis.questions) {
        // The reference stays good while the cells are filled, as the next row is added only after
        // this one is complete.
        TableRow& row = table.rows.emplace_back();
        for (const QuestionColumnInfo& info : questionColumns()) {
            row.cells.push_back({questionCellText(q, info.column), questionSortKey(q, info.column),
                                 info.kind, questionCellNote(q, info.column),
                                 questionCellTone(q, info.column)});
        }
    }
    return table;
}

} // namespace talora
