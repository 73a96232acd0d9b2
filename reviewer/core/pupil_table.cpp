/*
 * Describes the pupils table through one constant list of columns, and gives each cell's text and
 * sort value by switching on the column. A view walks the list and passes each column back to the
 * two cell functions, so titles, order and contents stay in step.
 */
#include "pupil_table.h"

#include "ansi.h"
#include "marking/marks.h"
#include "numbers.h"

#include <array>

namespace talora {
namespace {

// pupilColumn uses the enum's number as an index here, so the rows must keep the order of
// PupilColumn; a new column needs its row at the same place, the array's size raised, and a case
// in pupilCellText.
constexpr std::array<PupilColumnInfo, 11> Columns{{
    {PupilColumn::File, "Fichier", CellKind::Text},
    {PupilColumn::Pupil, "Élève", CellKind::Text},
    {PupilColumn::Start, "Début", CellKind::Moment},
    {PupilColumn::End, "Fin", CellKind::Moment},
    {PupilColumn::HelpCalls, heading::HelpCalls, CellKind::Calls},
    {PupilColumn::Good, "Bonnes", CellKind::Count},
    {PupilColumn::Bad, "Mauvaises", CellKind::Count},
    {PupilColumn::Forgotten, "Oublis", CellKind::Count},
    {PupilColumn::ScaleMark, heading::ScaleMark, CellKind::Mark},
    {PupilColumn::ReportMark, heading::ReportMark, CellKind::Mark},
    {PupilColumn::Remark, heading::Remark, CellKind::Text},
}};

} // namespace

std::span<const PupilColumnInfo> pupilColumns() {
    return Columns;
}

const PupilColumnInfo& pupilColumn(PupilColumn column) {
    return Columns[static_cast<std::size_t>(column)];
}

std::string pupilCellText(const PupilResult& pupil, PupilColumn column) {
    switch (column) {
    case PupilColumn::File:
        return std::string(pupil.answerFile());
    case PupilColumn::Pupil:
        // The sheet's own texts are held in ANSI and converted here to UTF-8; the file name above
        // is passed on unconverted.
        return ansiToUtf8(pupil.sheet.pupilName());
    case PupilColumn::Start:
        return ansiToUtf8(pupil.sheet.startText());
    case PupilColumn::End:
        return ansiToUtf8(pupil.sheet.endText());
    case PupilColumn::HelpCalls:
        return ansiToUtf8(pupil.sheet.helpCallsText());
    case PupilColumn::Good:
        return integerText(pupil.tally.good);
    case PupilColumn::Bad:
        return integerText(pupil.tally.bad);
    case PupilColumn::Forgotten:
        return integerText(pupil.tally.forgotten);
    case PupilColumn::ScaleMark:
        return markCell(pupil.proposedMark);
    case PupilColumn::ReportMark:
        return markCell(pupil.reportMark);
    case PupilColumn::Remark:
        return pupilRemarks(pupil);
    }
    return {};
}

double pupilSortKey(const PupilResult& pupil, PupilColumn column) {
    switch (column) {
    case PupilColumn::Good:
        return pupil.tally.good;
    case PupilColumn::Bad:
        return pupil.tally.bad;
    case PupilColumn::Forgotten:
        return pupil.tally.forgotten;
    case PupilColumn::ScaleMark:
        // Taken from the mark before rounding to the cent, so two marks that show the same text
        // may still sort apart.
        return static_cast<double>(pupil.proposedMark.toExtended());
    case PupilColumn::ReportMark:
        return static_cast<double>(pupil.reportMark.toExtended());
    // Help calls land here too, although their kind is not Text: they are kept as written on the
    // sheet, with no number to return.
    default:
        return 0;
    }
}

} // namespace talora
