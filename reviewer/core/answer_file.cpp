/*
 * Reads an answer sheet in two halves with a check between them. ReadAnswerSheet opens the file,
 * takes the first two lines, and goes on to the other four only when the second names the open
 * questionnaire. Both halves draw on one DosTextReader, so the head must be read before the tail.
 */
#include "answer_file.h"

#include "ansi.h"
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

// A file name that cannot be taken into the code page matches no sheet.
bool namesQuestionnaire(std::string_view questionnairePath, std::string_view questionnaireName) {
    const auto hostName = utf8ToAnsi(fileNamePart(questionnairePath));
    return hostName && asciiUpper(*hostName) == asciiUpper(questionnaireName);
}

namespace {
// The field is overwritten even when the read fails, so a false result can leave the sheet partly
// changed.
bool readInto(DosTextReader& reader, ShortString& field) {
    auto line = reader.readLine();
    field = line.text;
    return line.ok;
}
} // namespace

bool readSheetHead(DosTextReader& reader, AnswerSheet& sheet) {
    return readInto(reader, sheet.pupilName) && readInto(reader, sheet.questionnaireName);
}

bool readSheetTail(DosTextReader& reader, AnswerSheet& sheet) {
    // The first failed line ends the chain; the fields after it keep what they held.
    return readInto(reader, sheet.startText) && readInto(reader, sheet.endText) &&
           readInto(reader, sheet.helpCallsText) && readInto(reader, sheet.answers);
}

bool ReadAnswerSheet(ReviewState& state, const ReviewContext& context) {
    const auto path = answerFilePath(state);
    auto file = path ? context.files.openForReading(*path) : nullptr;
    if (!file) {
        ShowErrorBox(context, text::OpenAnswerFileFailed);
        return false;
    }
    DosTextReader reader(*file);
    if (!readSheetHead(reader, state.sheet)) {
        file->close();
        ShowErrorBox(context, text::OpenAnswerFileFailed);
        return false;
    }
    if (!namesQuestionnaire(state.questionnaire.path.view(), state.sheet.questionnaireName)) {
        file->close();
        ShowErrorBox(context, text::Mismatch);
        return false;
    }
    const bool read = readSheetTail(reader, state.sheet);
    // Closed before the read is judged, so the file is closed either way; a failed close counts as
    // unreadable too.
    const bool closed = file->close();
    if (!read || !closed) {
        ShowErrorBox(context, text::OpenAnswerFileFailed);
        return false;
    }
    return true;
}

} // namespace talora
