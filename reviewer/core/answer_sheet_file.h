#pragma once
// The reviewer's reading of the current answer file, with its messages.

#include "answer_file.h"
#include "review_state.h"

#include <optional>
#include <string>

namespace talora {

// The answer file's full name: the questionnaire's folder followed by
// answerFileName; nullopt when it would not fit a ShortString (such a name is
// refused, never cut: a cut name would name another file).
std::optional<std::string> answerFilePath(const ReviewState& state);

// Reads the current answer file into the sheet; true when all of it was read
// and it belongs to the open questionnaire. Shows its own messages.
bool ReadAnswerSheet(ReviewState& state, const ReviewContext& context);

} // namespace talora
