#pragma once
// The reviewer's reading of the current answer file, with its messages.

#include "answer_file.h"
#include "marking/review_state.h"

#include <optional>
#include <string>

namespace talora {

// The answer file's full name: answerFileInFolder of the questionnaire's
// folder and answerFileName.
std::optional<std::string> answerFilePath(const ReviewState& state);

// Reads the current answer file into the sheet; true when all of it was read
// and it belongs to the open questionnaire. Shows its own messages.
bool ReadAnswerSheet(ReviewState& state, const ReviewContext& context);

} // namespace talora
