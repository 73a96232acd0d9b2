#pragma once
// The class's results as a spreadsheet workbook (.xlsx) with four sheets:
// "Élèves" (one row per sheet: counts and both marks), "Réponses" (the ticks
// of every pupil for every question, coloured by verdict), "Questions" (the
// figures per question) and "Classe" (the class's figures, the files left
// out, and with a class list the absent pupils and the unknown names).

#include "class_list.h"
#include "class_results.h"

#include <optional>
#include <string>

namespace talora {

struct ClassWorkbook {
    const Questionnaire& questionnaire;
    const ClassResults& results;
    const ItemAnalysis& analysis;
    const ClassRoll* roll = nullptr; // no class list when null
};

// The fill colours of the answers' cells (RGB), by verdict.
inline constexpr unsigned AllRightFill = 0xC6EFCE;
inline constexpr unsigned SomeWrongFill = 0xFFC7CE;
inline constexpr unsigned NothingTickedFill = 0xE0E0E0;

// Writes the workbook to path: under a temporary name in the same folder,
// renamed into place only when whole, so that a failure leaves neither a cut
// file nor a stray one and never harms a file already there. The numbers are
// written the same under any locale. nullopt when done, else the reason in
// French.
std::optional<std::string> WriteClassWorkbook(const std::string& path,
                                              const ClassWorkbook& workbook);

} // namespace talora
