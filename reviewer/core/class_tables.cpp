/*
 * Turns the class's results, roll and item analysis into column tables of titles and cells, ready
 * to be shown or written without further computing. Each function builds a fresh table and keeps
 * nothing between calls. Every cell carries both a text and a numeric key, and its kind tells the
 * workbook which of the two to write. With no entries, the three list tables keep their titles and
 * have no rows.
 */
#include "class_tables.h"

#include "ansi.h"
#include "marking/marks.h"
#include "numbers.h"

namespace talora {
namespace {

TableCell textCell(std::string text) {
    return {std::move(text), 0, CellKind::Text, {}, CellTone::Plain};
}

} // namespace

ColumnTable leftOutTable(const ClassResults& results) {
    ColumnTable table{{{"Fichier écarté", CellKind::Text, {}}, {"Raison", CellKind::Text, {}}}, {}};
    for (const LeftOutFile& file : results.leftOut) {
        table.rows.push_back({{}, {}, {textCell(file.answerFile), textCell(file.reason)}});
    }
    return table;
}

ColumnTable absentTable(const ClassRoll& roll) {
    ColumnTable table{{{"Absent", CellKind::Text, {}}}, {}};
    for (const std::string& name : roll.absent) {
        table.rows.push_back({{}, {}, {textCell(ansiToUtf8(name))}});
    }
    return table;
}

ColumnTable unknownTable(const ClassRoll& roll) {
    ColumnTable table{
        {{"Nom inconnu de la liste", CellKind::Text, {}}, {"Fichier", CellKind::Text, {}}}, {}};
    for (const UnknownSheet& sheet : roll.unknown) {
        // The pupil's name is in Windows-1252 and must be converted; the file name is the host's
        // own and goes in as it is.
        table.rows.push_back(
            {{}, {}, {textCell(ansiToUtf8(sheet.pupilName)), textCell(sheet.answerFile)}});
    }
    return table;
}

ColumnTable markFiguresTable(const ClassResults& results) {
    // a holds the proposed marks and b the marks on 20, so each row below must give a first to
    // match the titles.
    const auto [a, b] = classMarkFigures(results);
    ColumnTable table{{{std::string(heading::ScaleMark), CellKind::Mark, {}},
                       {std::string(heading::ReportMark), CellKind::Mark, {}}},
                      {}};
    const auto count = [](int n) {
        return TableCell{integerText(n), static_cast<double>(n), CellKind::Count, {}, {}};
    };
    // The workbook reads a mark back from this text, not from the key, which keeps the unrounded
    // value.
    const auto mark = [](long double value) {
        return TableCell{figureCell(value), static_cast<double>(value), CellKind::Mark, {}, {}};
    };
    table.rows.push_back({"Feuilles", {}, {count(a.count), count(b.count)}});
    table.rows.push_back({"Moyenne", {}, {mark(a.mean), mark(b.mean)}});
    table.rows.push_back({"Médiane", {}, {mark(a.median), mark(b.median)}});
    table.rows.push_back({"Plus basse", {}, {mark(a.lowest), mark(b.lowest)}});
    table.rows.push_back({"Plus haute", {}, {mark(a.highest), mark(b.highest)}});
    return table;
}

ColumnTable testFiguresTable(const ItemAnalysis& analysis) {
    ColumnTable table{{{"Valeur", CellKind::Number, {}}}, {}};
    for (int i = 0; i < TestFigureCount; ++i) {
        // The cast needs the figures to be numbered from 0 without gaps.
        const auto figure = static_cast<TestFigure>(i);
        const FigureText& text = figureText(figure);
        // A figure without a value gets NoValueKey, which the workbook writes as a blank cell.
        table.rows.push_back({text.name,
                              text.explanation,
                              {{figureShownCell(analysis.test, figure),
                                figureValue(analysis.test, figure).value_or(NoValueKey),
                                isPercentage(figure) ? CellKind::Percent : CellKind::Number,
                                text.explanation, CellTone::Plain}}});
    }
    return table;
}

} // namespace talora
