#pragma once
// The printed correction report of the sheet in memory, with its recount and
// its own mark on 20 points.

#include "printer.h"
#include "review_state.h"

namespace talora {

// Prints the report of the sheet in memory against the questionnaire in
// memory as one print job, recounting good, bad and forgotten into the tally.
// A failure ends a begun job normally, then shows "Erreur dans la procédure
// "Corrige_Imprime"". The result (false after such a failure) is for the
// headless front end's exit status; the windows ignore it.
bool Corrige_Imprime(ReviewState& state, const ReviewContext& context, Printer& printer);

} // namespace talora
