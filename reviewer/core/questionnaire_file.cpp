/*
 * Loads a questionnaire from disk into the review state. LoadQuestionnaire opens the file, has the
 * records read straight into the questionnaire, closes the file and sets the count last; failures
 * to open, read or close show a message box.
 */
#include "questionnaire_file.h"

#include "marking/messages.h"

namespace talora {

bool OpenQuestionnaireFile(ReviewState& state, const ReviewContext& context,
                           std::unique_ptr<ReadableFile>& file) {
    file = context.files.openForReading(state.questionnaire.path.str());
    if (!file) {
        ShowErrorBox(context, text::OpenQuestionnaireFailed);
        return false;
    }
    return true;
}

bool CloseQuestionnaireFile(const ReviewContext& context, std::unique_ptr<ReadableFile>& file) {
    const bool closed = file->close();
    file.reset();
    if (!closed) {
        ShowErrorBox(context, text::CloseQuestionnaireFailed);
    }
    return closed;
}

bool LoadQuestionnaire(ReviewState& state, const ReviewContext& context) {
    std::unique_ptr<ReadableFile> file;
    if (!OpenQuestionnaireFile(state, context, file)) {
        return false;
    }
    Questionnaire& q = state.questionnaire;
    // Zero until the read has succeeded, so a failed load leaves a questionnaire that counts no
    // question, whatever the records then hold.
    q.count = 0;
    // A longer file gives its first MaxQuestions questions; the rest is not read.
    const RecordsResult read = readQuestionRecords(*file, q.records);
    if (read.outcome == RecordsRead::Unreadable) {
        ShowErrorBox(context, text::ReadQuestionnaireFailed);
        file->close();
        return false;
    }
    // The result is not used: the records are already in memory, so a failed close shows its
    // message and the load goes on.
    CloseQuestionnaireFile(context, file);
    if (read.outcome == RecordsRead::Empty) {
        return false;
    }
    q.count = static_cast<std::uint8_t>(read.count);
    return true;
}

} // namespace talora
