#include "questionnaire_file.h"

#include "messages.h"

namespace talora {

ShortString QuestionRecord::questionText() const {
    const std::size_t length = bytes[0];
    return ShortString(std::string_view(reinterpret_cast<const char*>(&bytes[1]), length));
}

BasicShortString<108> QuestionRecord::proposalText(int k) const {
    const std::size_t start = 474 + 110 * static_cast<std::size_t>(k - 1);
    // A length byte above the capacity reads as the whole field.
    const std::size_t length = std::min<std::size_t>(bytes[start], 108);
    return BasicShortString<108>(
        std::string_view(reinterpret_cast<const char*>(&bytes[start + 1]), length));
}

bool QuestionRecord::isCorrect(int k) const {
    return bytes[474 + 110 * static_cast<std::size_t>(k - 1) + 109] != 0;
}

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
    q.count = 0;
    std::size_t n = 0;
    // A longer file gives its first MaxQuestions questions; the rest is not read.
    while (n < MaxQuestions) {
        const auto got = readFully(*file, q.records[n].bytes);
        if (got && *got == 0) {
            break; // end of file
        }
        if (!got || *got != QuestionRecordSize) {
            ShowErrorBox(context, text::ReadQuestionnaireFailed);
            file->close();
            return false;
        }
        ++n;
    }
    CloseQuestionnaireFile(context, file);
    if (n == 0) {
        return false;
    }
    q.count = static_cast<std::uint8_t>(n);
    return true;
}

} // namespace talora
