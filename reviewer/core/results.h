#pragma once
// What the results dialog shows for the sheet in memory.

#include "marking/review_state.h"

#include <string>

namespace talora {

// The five value labels, UTF-8.
struct ResultsView {
    std::string good;      // B
    std::string bad;       // M
    std::string forgotten; // O
    std::string helpCalls; // A: the sheet's help-call line, unchanged
    std::string mark;      // L_Note
};

// Reads the questionnaire's grading scale (its messages come first) and fills
// the labels from the tally and the sheet. Changes nothing in the state.
ResultsView BuildResultsView(const ReviewState& state, const ReviewContext& context);

} // namespace talora
