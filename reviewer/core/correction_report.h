#pragma once
// The printed correction report of the sheet in memory, with its recount and
// its own mark on 20 points.

#include "marking/review_state.h"
#include "printer.h"

#include <string>

namespace talora {

// Prints the report of the sheet in memory against the questionnaire in
// memory as one print job, recounting good, bad and forgotten into the tally.
// A failure ends a begun job normally, then shows "Erreur dans la procédure
// "Corrige_Imprime"". The result (false after such a failure) is for the
// headless front end's exit status; the windows ignore it.
bool Corrige_Imprime(ReviewState& state, const ReviewContext& context, Printer& printer);

// The notice of a report that failed, wherever it was drawn; `reason` is the
// printer's own explanation (French, UTF-8), the box's detail, perhaps empty.
void ShowReportFailure(const ReviewContext& context, const std::string& reason);

} // namespace talora
