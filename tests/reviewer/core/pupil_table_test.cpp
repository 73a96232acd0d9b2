#include "pupil_table.h"

#include <gtest/gtest.h>

#include <set>

using namespace talora;

namespace {
PupilResult pupil(const char* mark, const char* onTwenty) {
    PupilResult p;
    p.answerFile = "ÉLODIE.REP";
    p.sheet.pupilName = "\xC9lodie \x80"; // Windows-1252: É, €
    p.sheet.startText = "01/02/2027 08:30:00";
    p.sheet.endText = "pas fini";
    p.sheet.helpCallsText = "  2";
    p.tally.good = 12;
    p.tally.bad = 3;
    p.tally.forgotten = 0;
    p.proposedMark = *Real48::fromDecimal(mark);
    p.reportMark = *Real48::fromDecimal(onTwenty);
    return p;
}
} // namespace

TEST(PupilTable, EveryColumnOnceInTheSummaryOrder) {
    const auto columns = pupilColumns();
    ASSERT_EQ(columns.size(), 11U);
    std::set<std::string_view> titles;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        EXPECT_EQ(static_cast<std::size_t>(columns[i].column), i);
        EXPECT_EQ(&pupilColumn(columns[i].column), &columns[i]);
        titles.insert(columns[i].title);
    }
    EXPECT_EQ(titles.size(), columns.size()) << "two columns bear one title";
    EXPECT_EQ(pupilColumn(PupilColumn::HelpCalls).title, heading::HelpCalls);
    EXPECT_EQ(pupilColumn(PupilColumn::ReportMark).title, heading::ReportMark);
}

TEST(PupilTable, CellsKindsAndKeys) {
    const PupilResult p = pupil("12.5", "6.1666");
    struct Case {
        PupilColumn column;
        const char* text;
        CellKind kind;
        bool asText;
        double key;
    } cases[] = {
        {PupilColumn::File, "ÉLODIE.REP", CellKind::Text, true, 0},
        {PupilColumn::Pupil, "Élodie €", CellKind::Text, true, 0},
        {PupilColumn::Start, "01/02/2027 08:30:00", CellKind::Moment, true, 0},
        {PupilColumn::End, "pas fini", CellKind::Moment, true, 0},
        {PupilColumn::HelpCalls, "  2", CellKind::Calls, true, 0},
        {PupilColumn::Good, "12", CellKind::Count, false, 12},
        {PupilColumn::Bad, "3", CellKind::Count, false, 3},
        {PupilColumn::Forgotten, "0", CellKind::Count, false, 0},
        {PupilColumn::ScaleMark, "12.50", CellKind::Mark, false, 12.5},
        {PupilColumn::ReportMark, "6.17", CellKind::Mark, false, 6.1666},
        {PupilColumn::Remark, "", CellKind::Text, true, 0},
    };
    for (const Case& c : cases) {
        const auto& info = pupilColumn(c.column);
        EXPECT_EQ(pupilCellText(p, c.column), c.text) << info.title;
        EXPECT_EQ(info.kind, c.kind) << info.title;
        EXPECT_EQ(isTextKind(info.kind), c.asText) << info.title;
        EXPECT_NEAR(pupilSortKey(p, c.column), c.key, 1e-9) << info.title;
    }
}

TEST(PupilTable, MarksSortByValueNotByText) {
    // "10.00" comes before "6.17" as text, after it as a mark.
    const PupilResult ten = pupil("10", "10");
    const PupilResult six = pupil("6.17", "6.17");
    for (const PupilColumn column : {PupilColumn::ScaleMark, PupilColumn::ReportMark}) {
        EXPECT_LT(pupilCellText(ten, column), pupilCellText(six, column));
        EXPECT_GT(pupilSortKey(ten, column), pupilSortKey(six, column));
    }
}

TEST(PupilTable, RemarkSaysWhatToCheck) {
    struct Case {
        int incompleteFrom, sheets;
        const char* text;
    } cases[] = {
        {0, 1, ""},
        {7, 1, "réponses incomplètes à partir de la question 7"},
        {0, 2, "2 feuilles pour ce nom"},
        {3, 2, "2 feuilles pour ce nom; réponses incomplètes à partir de la question 3"},
    };
    for (const Case& c : cases) {
        PupilResult p = pupil("1", "1");
        p.incompleteFrom = c.incompleteFrom;
        p.sheetsForName = c.sheets;
        EXPECT_EQ(pupilCellText(p, PupilColumn::Remark), c.text);
    }
}
