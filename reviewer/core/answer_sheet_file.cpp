/*
 * Finds the current answer file from the review state, reads it into the state's sheet and turns
 * the outcome into true or one error box. The questionnaire's path must already be set, since it
 * gives both the folder and the name to match.
 */
#include "answer_sheet_file.h"

#include "marking/messages.h"
#include "paths.h"

namespace talora {

std::optional<std::string> answerFilePath(const ReviewState& state) {
    return answerFileInFolder(folderPart(state.questionnaire.path.view()),
                              state.answerFileName.view());
}

bool ReadAnswerSheet(ReviewState& state, const ReviewContext& context) {
    switch (readSheetFile(context.files, answerFilePath(state), state.questionnaire.path.view(),
                          state.sheet)) {
    case SheetRead::Read:
        return true;
    case SheetRead::OtherQuestionnaire:
        ShowErrorBox(context, text::Mismatch);
        return false;
    case SheetRead::TooLarge:
        ShowErrorBox(context, text::AnswerFileTooLarge);
        return false;
    case SheetRead::Unreadable:
        // Leaves the switch for the general message below.
        break;
    }
    ShowErrorBox(context, text::OpenAnswerFileFailed);
    return false;
}

} // namespace talora
