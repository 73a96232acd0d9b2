// The class's questions table and its smaller tables: every cell's text as
// every view shows it, and a sort key that orders numbers as numbers. The
// suite runs again under fr_FR and de_DE: no text takes the desktop's
// decimal comma.
#include "class_tables.h"
#include "question_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace talora;

namespace {

// Builds a question whose figures differ from one another, so a cell filled from the wrong field
// shows up. The scales differ too: fullyRightShare is a fraction, 0.75 shown as "75 %", while the
// item figures are percentages already, 63.3333 shown as "63.33 %". The standard deviation stays
// unset to give the tests a figure without a value.
QuestionFigures question(int number) {
    QuestionFigures q;
    q.question = number;
    q.fullyRightShare = 0.75;
    q.upperLowerGap = 0.5;
    q.item.facility = 63.3333;
    q.item.intendedWeight = 25;
    q.item.effectiveWeight = 9.5;
    q.item.discriminationIndex = 40;
    q.item.discriminativeEfficiency = 55.556;
    return q; // no standard deviation
}

// Both texts must be decimals that fromDecimal accepts, since its result is dereferenced without a
// check. The first becomes the mark shown under ScaleMark, the second the one shown under
// ReportMark.
PupilResult pupil(const char* mark, const char* onTwenty) {
    PupilResult p;
    p.proposedMark = *Real48::fromDecimal(mark);
    p.reportMark = *Real48::fromDecimal(onTwenty);
    return p;
}

} // namespace

TEST(QuestionTable, EveryColumnOnceWithTheFiguresNames) {
    const auto columns = questionColumns();
    ASSERT_EQ(columns.size(), std::size_t(3 + QuestionFigureCount));
    std::set<std::string_view> titles;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // A column's position is its enum value. The table tests below rely on it when they pick a
        // cell with a cast of the column.
        EXPECT_EQ(static_cast<std::size_t>(columns[i].column), i);
        // Addresses are compared, not contents: the lookup has to return the very entry that
        // questionColumns() exposes, so both must read the same storage.
        EXPECT_EQ(&questionColumn(columns[i].column), &columns[i]);
        titles.insert(columns[i].title);
    }
    EXPECT_EQ(titles.size(), columns.size()) << "two columns bear one title";
    EXPECT_EQ(questionColumn(QuestionColumn::Question).explanation, "");
    EXPECT_EQ(questionColumn(QuestionColumn::UpperLowerGap).title, upperLowerGapText().name);
    for (int i = 0; i < QuestionFigureCount; ++i) {
        const auto figure = static_cast<QuestionFigure>(i);
        // The item figures follow the first three columns in the order of QuestionFigure, so
        // figure i sits at column 3 + i. A column inserted ahead of them changes this offset and
        // the count checked above.
        const auto& info = questionColumn(static_cast<QuestionColumn>(3 + i));
        EXPECT_EQ(itemFigure(info.column), figure);
        EXPECT_EQ(info.title, figureText(figure).name);
        EXPECT_EQ(info.csvName, figureText(figure).csvName);
        EXPECT_EQ(info.explanation, figureText(figure).explanation);
    }
    // The gap has a title and a value but is no item figure, which is why the warnings test
    // expects an empty note on its cell.
    EXPECT_FALSE(itemFigure(QuestionColumn::UpperLowerGap));
}

TEST(QuestionTable, CellsKindsKeysAndCsv) {
    QuestionFigures q = question(10);
    struct Case {
        QuestionColumn column;
        const char* text;
        CellKind kind;
        double key;
        const char* csv;
    } cases[] = {
        {QuestionColumn::Question, "10", CellKind::Count, 10, "10"},
        {QuestionColumn::FullyRight, "75 %", CellKind::Share, 0.75, "0.750"},
        {QuestionColumn::UpperLowerGap, "+0.50", CellKind::Number, 0.5, "0.500"},
        {QuestionColumn::Facility, "63.33 %", CellKind::Percent, 63.3333, "63.33"},
        {QuestionColumn::StandardDeviation, "—", CellKind::Percent, NoValueKey, ""},
        {QuestionColumn::IntendedWeight, "25.00 %", CellKind::Percent, 25, "25.00"},
        {QuestionColumn::EffectiveWeight, "9.50 %", CellKind::Percent, 9.5, "9.50"},
        {QuestionColumn::DiscriminationIndex, "40.00 %", CellKind::Percent, 40, "40.00"},
        {QuestionColumn::DiscriminativeEfficiency, "55.56 %", CellKind::Percent, 55.556, "55.56"},
    };
    // The analysis is filled by position, so a field added or moved in ItemAnalysis shifts these
    // values. It holds the one question, hence the single row.
    const ColumnTable table = questionTable(ItemAnalysis{0, false, {q}, false, 0, {}});
    ASSERT_EQ(table.rows.size(), 1U);
    for (const Case& c : cases) {
        const auto& info = questionColumn(c.column);
        EXPECT_EQ(questionCellText(q, c.column), c.text) << info.title;
        EXPECT_EQ(info.kind, c.kind) << info.title;
        EXPECT_FALSE(isTextKind(info.kind)) << info.title;
        // The key is the unrounded figure: facility sorts by 63.3333 though its text stops at
        // 63.33.
        EXPECT_DOUBLE_EQ(questionSortKey(q, c.column), c.key) << info.title;
        // The CSV cell drops the unit and the plus sign, and a missing figure gives an empty cell
        // instead of the dash.
        EXPECT_EQ(questionCsvCell(q, c.column), c.csv) << info.title;
        // The table's cell is the column's.
        const TableCell& cell = table.rows[0].cells[static_cast<std::size_t>(c.column)];
        // The table is checked against the same expectations as the single-cell functions, so the
        // two ways to a cell cannot drift apart.
        EXPECT_EQ(cell.text, c.text) << info.title;
        EXPECT_DOUBLE_EQ(cell.sortKey, c.key) << info.title;
        EXPECT_EQ(cell.kind, c.kind) << info.title;
        EXPECT_EQ(table.columns[static_cast<std::size_t>(c.column)].title, info.title);
    }
    // A negative gap keeps its own sign, none is added.
    q.upperLowerGap = -0.25;
    // From here q differs from the row already built, so only the single-cell functions are asked.
    EXPECT_EQ(questionCellText(q, QuestionColumn::UpperLowerGap), "-0.25");
    EXPECT_EQ(questionCsvCell(q, QuestionColumn::UpperLowerGap), "-0.250");
    // A covariance against the total says so, and sorts as no value.
    q.item.negativeCovariance = true;
    // The value goes away together with the flag being set. The flag is what turns the text into
    // words: the standard deviation, missing without it, shows a dash.
    q.item.effectiveWeight.reset();
    EXPECT_EQ(questionCellText(q, QuestionColumn::EffectiveWeight), "covariance négative");
    // A plain equality check works only because NoValueKey equals itself, so it cannot be a NaN.
    EXPECT_EQ(questionSortKey(q, QuestionColumn::EffectiveWeight), NoValueKey);
    EXPECT_EQ(questionCsvCell(q, QuestionColumn::EffectiveWeight), "");
}

// Sorted by text "10" comes before "9" and "10.25 %" before "9.50 %"; by
// their keys they come after, and a figure that has none comes first.
TEST(QuestionTable, NumbersSortByValueNotByText) {
    QuestionFigures nine = question(9);
    QuestionFigures ten = question(10);
    // The pairs are chosen so that text order and number order disagree: 9.5 against 10.25 here,
    // and shares of 0.09 and 0.1 that read "9 %" and "10 %".
    nine.item.facility = 9.5;
    ten.item.facility = 10.25;
    nine.fullyRightShare = 0.09;
    ten.fullyRightShare = 0.1;
    // Both gaps must be negative. With +0.10 and +0.90 the text would sort like the numbers and
    // the check would prove nothing.
    nine.upperLowerGap = -0.9;
    ten.upperLowerGap = -0.1;
    for (const QuestionColumn column :
         {QuestionColumn::Question, QuestionColumn::Facility, QuestionColumn::FullyRight}) {
        EXPECT_LT(questionCellText(ten, column), questionCellText(nine, column))
            << questionColumn(column).title;
        EXPECT_GT(questionSortKey(ten, column), questionSortKey(nine, column))
            << questionColumn(column).title;
    }
    // "-0.10" before "-0.90" as text, above it as a number.
    EXPECT_LT(questionCellText(ten, QuestionColumn::UpperLowerGap),
              questionCellText(nine, QuestionColumn::UpperLowerGap));
    EXPECT_GT(questionSortKey(ten, QuestionColumn::UpperLowerGap),
              questionSortKey(nine, QuestionColumn::UpperLowerGap));
    // Even a figure of -100 has to sort above a missing one, so NoValueKey lies below -100; 0 or
    // -1 would not do.
    ten.item.discriminationIndex = -100;
    EXPECT_LT(questionSortKey(nine, QuestionColumn::StandardDeviation),
              questionSortKey(ten, QuestionColumn::DiscriminationIndex));
}

// Each case raises one warning on an otherwise plain question. The number's cell takes the tone
// and the warning text; the figure at fault takes the same tone but keeps its usual explanation as
// its note.
TEST(QuestionTable, WarningsStandOutOnTheirCells) {
    struct Case {
        const char* name;
        void (*set)(ItemFigures&);
        CellTone onNumber;
        QuestionColumn flagged; // the figure that stands out with the number
        const char* note;
    } cases[] = {
        {"a wrong key", [](ItemFigures& f) { f.discriminationIndex = -20; }, CellTone::WrongKey,
         QuestionColumn::DiscriminationIndex,
         "Attention : indice de discrimination négatif : vérifier la clé de la question"},
        {"a low efficiency", [](ItemFigures& f) { f.discriminativeEfficiency = 14.99; },
         CellTone::Weak, QuestionColumn::DiscriminativeEfficiency,
         "Attention : efficacité discriminante sous 15 % : la question départage mal les "
         "élèves"},
        {"a negative covariance",
         [](ItemFigures& f) {
             f.negativeCovariance = true;
             f.effectiveWeight.reset();
         },
         CellTone::Weak, QuestionColumn::EffectiveWeight,
         "Attention : covariance négative avec le total : la question n'a pas de poids "
         "effectif"},
    };
    for (const Case& c : cases) {
        // A fresh question for each case, so that no warning carries over from the one before.
        QuestionFigures q = question(1);
        c.set(q.item);
        EXPECT_EQ(questionCellTone(q, QuestionColumn::Question), c.onNumber) << c.name;
        EXPECT_EQ(questionCellNote(q, QuestionColumn::Question), c.note) << c.name;
        for (const QuestionColumnInfo& info : questionColumns()) {
            if (info.column == QuestionColumn::Question) {
                continue;
            }
            // Only the flagged figure shares the number's tone; the rest of the row stays plain.
            EXPECT_EQ(questionCellTone(q, info.column),
                      info.column == c.flagged ? c.onNumber : CellTone::Plain)
                << c.name << ": " << info.title;
            // A figure's tool tip says what it measures; the other cells have none.
            EXPECT_EQ(questionCellNote(q, info.column),
                      itemFigure(info.column) ? info.explanation : "")
                << c.name << ": " << info.title;
        }
    }
    // An index of 40 and an efficiency of 55.556 raise nothing, and neither does the missing
    // standard deviation: a figure without a value is not a warning in itself.
    const QuestionFigures plain = question(1);
    EXPECT_EQ(questionCellTone(plain, QuestionColumn::Question), CellTone::Plain);
    EXPECT_EQ(questionCellNote(plain, QuestionColumn::Question), "");
}

TEST(ClassTables, MarkFiguresAcrossWithCountsAndMarks) {
    ClassResults results;
    // Each column is worked out on its own. The scale marks give 21.5 / 3 = 7.17 and a median of
    // 9, the report marks 39.5 / 3 = 13.17 and a median of 10.5. The first pupil has the highest
    // scale mark, 10, and the lowest report mark, 9, so a column ranked by the other one's order
    // would fail.
    results.pupils = {pupil("10", "9"), pupil("9", "10.5"), pupil("2.5", "20")};
    const ColumnTable table = markFiguresTable(results);
    ASSERT_EQ(table.columns.size(), 2U);
    EXPECT_EQ(table.columns[0].title, heading::ScaleMark);
    EXPECT_EQ(table.columns[1].title, heading::ReportMark);
    struct Case {
        const char* title;
        const char* scale;
        const char* report;
        CellKind kind;
    } cases[] = {
        {"Feuilles", "3", "3", CellKind::Count},
        {"Moyenne", "7.17", "13.17", CellKind::Mark},
        {"Médiane", "9.00", "10.50", CellKind::Mark},
        {"Plus basse", "2.50", "9.00", CellKind::Mark},
        {"Plus haute", "10.00", "20.00", CellKind::Mark},
    };
    // Stops the test here on a wrong row count, before the loop and the last check index the rows.
    ASSERT_EQ(table.rows.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const TableRow& row = table.rows[i];
        EXPECT_EQ(row.title, cases[i].title);
        ASSERT_EQ(row.cells.size(), 2U);
        EXPECT_EQ(row.cells[0].text, cases[i].scale) << row.title;
        EXPECT_EQ(row.cells[1].text, cases[i].report) << row.title;
        EXPECT_EQ(row.cells[0].kind, cases[i].kind) << row.title;
    }
    // The highest mark on 20 sorts above the lowest: 20.00 against 9.00.
    EXPECT_GT(table.rows[4].cells[1].sortKey, table.rows[3].cells[1].sortKey);
}

TEST(ClassTables, TestFiguresWithWhatTheyMeasure) {
    // Only three figures are set; the others, the median among them, have no value.
    ItemAnalysis analysis;
    analysis.test.mean = 2.3333;
    analysis.test.internalConsistency = 74.314;
    analysis.test.skewness = -0.004; // shown 0.00, never -0.00
    const ColumnTable table = testFiguresTable(analysis);
    ASSERT_EQ(table.columns.size(), 1U);
    EXPECT_EQ(table.columns[0].title, "Valeur");
    ASSERT_EQ(table.rows.size(), std::size_t(TestFigureCount));
    for (int i = 0; i < TestFigureCount; ++i) {
        const auto figure = static_cast<TestFigure>(i);
        // Rows follow the order of TestFigure, which also lets the lambda below find a row by its
        // figure.
        const TableRow& row = table.rows[static_cast<std::size_t>(i)];
        EXPECT_EQ(row.title, figureText(figure).name);
        EXPECT_EQ(row.explanation, figureText(figure).explanation);
        // The explanation is carried twice, by the row and by its cell's note, and both must stay
        // the same.
        EXPECT_EQ(row.cells.at(0).note, figureText(figure).explanation);
        EXPECT_EQ(row.cells.at(0).kind,
                  isPercentage(figure) ? CellKind::Percent : CellKind::Number);
    }
    const auto cell = [&](TestFigure figure) {
        return table.rows[static_cast<std::size_t>(figure)].cells[0];
    };
    EXPECT_EQ(cell(TestFigure::Mean).text, "2.33");
    EXPECT_DOUBLE_EQ(cell(TestFigure::Mean).sortKey, 2.3333);
    EXPECT_EQ(cell(TestFigure::InternalConsistency).text, "74.31 %");
    EXPECT_EQ(cell(TestFigure::Skewness).text, "0.00");
    EXPECT_EQ(cell(TestFigure::Median).text, "—");
    EXPECT_EQ(cell(TestFigure::Median).sortKey, NoValueKey);
}

TEST(ClassTables, ListsOfFilesAndNamesAsText) {
    ClassResults results;
    // This reason is already UTF-8 and comes out unchanged, unlike the roll's names below, which
    // are converted for display: byte E9 becomes "é".
    results.leftOut = {{"C.REP", "appartient à « AUTRE.QCM »"}};
    const ColumnTable leftOut = leftOutTable(results);
    ASSERT_EQ(leftOut.columns.size(), 2U);
    EXPECT_EQ(leftOut.columns[0].title, "Fichier écarté");
    EXPECT_EQ(leftOut.columns[1].title, "Raison");
    ASSERT_EQ(leftOut.rows.size(), 1U);
    EXPECT_EQ(leftOut.rows[0].cells[1].text, "appartient à « AUTRE.QCM »");

    ClassRoll roll;
    roll.absent = {"Zo\xE9 Lambert"}; // Windows-1252
    // The entry holds the file first and the name second, but the table shows the name in its
    // first column and the file in its second.
    roll.unknown = {{"E.REP", "\xC8ve"}};
    const ColumnTable absent = absentTable(roll);
    const ColumnTable unknown = unknownTable(roll);
    EXPECT_EQ(absent.columns.at(0).title, "Absent");
    EXPECT_EQ(absent.rows.at(0).cells.at(0).text, "Zoé Lambert");
    EXPECT_EQ(unknown.columns.at(0).title, "Nom inconnu de la liste");
    EXPECT_EQ(unknown.columns.at(1).title, "Fichier");
    EXPECT_EQ(unknown.rows.at(0).cells.at(0).text, "Ève");
    EXPECT_EQ(unknown.rows.at(0).cells.at(1).text, "E.REP");
    for (const ColumnTable* table : {&leftOut, &absent, &unknown}) {
        for (const TableColumn& column : table->columns) {
            EXPECT_TRUE(isTextKind(column.kind)) << column.title;
        }
        // These lists have no row headings, unlike the two tables of figures, whose rows are named
        // by their title.
        EXPECT_TRUE(table->rows.at(0).title.empty());
    }
}
