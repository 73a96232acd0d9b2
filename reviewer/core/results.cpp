/*
 * Turns the tally, the help-call line and the computed mark into the texts of the results dialog,
 * reading the grading scale again from its file at each call.
 */
#include "results.h"

#include "ansi.h"
#include "marking/grading_scale_file.h"
#include "marking/marks.h"
#include "numbers.h"

namespace talora {

ResultsView BuildResultsView(const ReviewState& state, const ReviewContext& context) {
    const GradingScale scale =
        ReadGradingScale(gradingScaleFileOf(state.questionnaire.path.view()), context);
    ResultsView view;
    view.good = integerText(state.tally.good);
    view.bad = integerText(state.tally.bad);
    view.forgotten = integerText(state.tally.forgotten);
    // Copied from the sheet's ANSI text, so it needs converting to UTF-8.
    view.helpCalls = ansiToUtf8(state.sheet.helpCallsText.view());
    view.mark = markText(ComputeProposedMark(state.tally, scale));
    return view;
}

} // namespace talora
