/*
 * Checks the pupil table from its storage up to its cells. PupilSheet keeps a pupil's texts as raw
 * bytes; PupilResult adds the tally and marks; pupilColumn describes a column, and pupilCellText
 * and pupilSortKey turn a result into what that column shows and sorts by. Names are stored in
 * Windows-1252 and come out of the cells as UTF-8.
 */
#include "pupil_table.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

using namespace talora;

namespace {
// The file name is given in UTF-8 but the pupil's name in Windows-1252, so a cell test can tell
// the converted text from the one passed through. Both marks must be valid decimals, as they are
// dereferenced unchecked.
PupilResult pupil(const char* mark, const char* onTwenty) {
    PupilResult p;
    // Windows-1252: É, €
    p.sheet =
        PupilSheet("ÉLODIE.REP", "\xC9lodie \x80", "01/02/2027 08:30:00", "pas fini", "  2", "");
    p.tally.good = 12;
    p.tally.bad = 3;
    p.tally.forgotten = 0;
    p.proposedMark = *Real48::fromDecimal(mark);
    p.reportMark = *Real48::fromDecimal(onTwenty);
    return p;
}
} // namespace

// The six texts share one block: each comes back whole, whatever its bytes
// and however its neighbours are sized, and a copy owns its own block.
TEST(PupilSheet, EveryTextComesBackAsItWent) {
    using namespace std::string_literals;
    // The s suffix keeps the zero bytes, which a plain literal would end at. "d\xE9" is split from
    // "but" because b is a hex digit and would be read as part of the escape.
    const std::vector<std::array<std::string, 6>> cases = {
        {"A.REP", "Ana", "01/02/2027 08:30:00", "01/02/2027 09:00:00", "0", "\x01\x02\x04"},
        {"", "", "", "", "", ""},
        {"b.rep", "",
         "d\xE9"
         "but",
         "", "", "\x00\x00\xFF"s},
        {std::string(255, 'F'), std::string(255, '\xE9'), "x", std::string(255, 'y'), "  2",
         std::string(255, '\x80')},
    };
    for (const auto& texts : cases) {
        const PupilSheet sheet(texts[0], texts[1], texts[2], texts[3], texts[4], texts[5]);
        PupilSheet copy;
        // A sheet built without texts must already be readable, before anything is assigned to it.
        EXPECT_EQ(copy.pupilName(), "");
        copy = sheet;
        // Built from copy as an lvalue, so copy keeps its texts and can still be read in the loop
        // below.
        const PupilSheet moved = PupilSheet(copy);
        // The cast gives the list a single pointer type; without it the element type could not be
        // deduced, as copy is not const.
        for (const PupilSheet* s : {&sheet, static_cast<const PupilSheet*>(&copy), &moved}) {
            EXPECT_EQ(s->answerFile(), texts[0]);
            EXPECT_EQ(s->pupilName(), texts[1]);
            EXPECT_EQ(s->startText(), texts[2]);
            EXPECT_EQ(s->endText(), texts[3]);
            EXPECT_EQ(s->helpCallsText(), texts[4]);
            EXPECT_EQ(s->answers(), texts[5]);
        }
        // Equal texts alone would not show a shared block, so the addresses are compared. This
        // holds for the all-empty sheet too.
        EXPECT_NE(copy.answers().data(), sheet.answers().data());
    }
}

TEST(PupilTable, EveryColumnOnceInTheSummaryOrder) {
    const auto columns = pupilColumns();
    ASSERT_EQ(columns.size(), 11U);
    std::set<std::string_view> titles;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // The enumerator's value is the column's place in the list, so a column added to one must
        // go to the same place in the other.
        EXPECT_EQ(static_cast<std::size_t>(columns[i].column), i);
        // Comparing addresses shows that the lookup returns the list's own entry, not an equal
        // one.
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
    // Start, end and help calls show the sheet's text as it stands, even "pas fini", and have a
    // key of 0. A mark's key keeps the decimals its cell rounds away: 6.1666 shows as 6.17. The
    // tolerance is there because Real48 holds 6.1666 only approximately.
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
        // Cells carry no leading blank, unlike markText, so '1' is compared with '6' and the text
        // order is wrong for marks.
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
    // 0 means no incomplete answers, and one sheet for a name needs no remark. When both remarks
    // apply, the sheet count comes first.
    for (const Case& c : cases) {
        PupilResult p = pupil("1", "1");
        p.incompleteFrom = c.incompleteFrom;
        p.sheetsForName = c.sheets;
        EXPECT_EQ(pupilCellText(p, PupilColumn::Remark), c.text);
    }
}
