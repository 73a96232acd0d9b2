#pragma once
// The class's smaller tables, described once: the files left out, the class
// list's absent pupils and unknown names, the figures of both marks and the
// test's figures. The class dialog shows them; the summary, the statistics
// and the workbook write the same titles and cells.

#include "class_list.h"
#include "class_results.h"
#include "column_table.h"

namespace talora {

// "Fichier écarté", "Raison": the files that are not sheets of the
// questionnaire.
ColumnTable leftOutTable(const ClassResults& results);
// "Absent": the pupils of the list without a sheet.
ColumnTable absentTable(const ClassRoll& roll);
// "Nom inconnu de la liste", "Fichier": the sheets whose name the list lacks.
ColumnTable unknownTable(const ClassRoll& roll);
// Across, row by row ("Feuilles", "Moyenne", "Médiane", "Plus basse", "Plus
// haute"): the figures of the proposed marks and of the marks on 20.
ColumnTable markFiguresTable(const ClassResults& results);
// Across, one row per test figure ("Moyenne" … "Erreur type", each with
// what it measures): its value, "—" when the class gives none.
ColumnTable testFiguresTable(const ItemAnalysis& analysis);

} // namespace talora
