#include "answer_sheet_file.h"

#include "messages.h"
#include "paths.h"

namespace talora {

std::optional<std::string> answerFilePath(const ReviewState& state) {
    std::string full(folderPart(state.questionnaire.path.view()));
    full += state.answerFileName.view();
    if (!fitsShortString(full)) {
        return std::nullopt;
    }
    return full;
}

bool ReadAnswerSheet(ReviewState& state, const ReviewContext& context) {
    switch (readSheetFile(context.files, answerFilePath(state), state.questionnaire.path.view(),
                          state.sheet)) {
    case SheetRead::Read:
        return true;
    case SheetRead::OtherQuestionnaire:
        ShowErrorBox(context, text::Mismatch);
        return false;
    case SheetRead::Unreadable:
        break;
    }
    ShowErrorBox(context, text::OpenAnswerFileFailed);
    return false;
}

} // namespace talora
