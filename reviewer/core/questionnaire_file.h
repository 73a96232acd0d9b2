#pragma once
// The questionnaire file (*.QCM): a plain sequence of 1380-byte records, no
// header, no count.

#include "marking/review_state.h"

#include <memory>

namespace talora {

// Opens the file named by the questionnaire's path; shows "Erreur à
// l'ouverture du fichier" and returns false when it cannot.
bool OpenQuestionnaireFile(ReviewState& state, const ReviewContext& context,
                           std::unique_ptr<ReadableFile>& file);
// Closes it; shows "Impossible de fermer le fichier..." and returns false when
// the close fails.
bool CloseQuestionnaireFile(const ReviewContext& context, std::unique_ptr<ReadableFile>& file);
// Reads every record (at most the first 20) into the questionnaire; true when
// at least one was read. A short last record fails the whole load.
bool LoadQuestionnaire(ReviewState& state, const ReviewContext& context);

} // namespace talora
