#include "correction_runs.h"

#include "answer_file_search.h"
#include "answer_sheet_file.h"
#include "correction_report.h"
#include "dos_text_reader.h"
#include "messages.h"
#include "paths.h"
#include "questionnaire_file.h"

namespace talora {
namespace {

bool printWithHourglass(ReviewState& state, const ReviewContext& context, Printer& printer,
                        const CorrectionSeams& seams) {
    seams.hourglass(true);
    const bool printed = Corrige_Imprime(state, context, printer);
    seams.hourglass(false);
    return printed;
}

// The second opening of the one-file run: lines 1 and 2 again, then the report.
bool reopenAndPrint(ReviewState& state, const ReviewContext& context, Printer& printer,
                    const CorrectionSeams& seams) {
    const auto path = answerFilePath(state);
    auto file = path ? context.files.openForReading(*path) : nullptr;
    if (!file) {
        ShowErrorBox(context, text::ReopenFailed);
        return false;
    }
    DosTextReader reader(*file);
    if (!readSheetHead(reader, state.sheet)) {
        file->close();
        ShowErrorBox(context, text::ReopenFailed);
        return false;
    }
    const bool printed = printWithHourglass(state, context, printer, seams);
    if (!file->close()) {
        ShowErrorBox(context, text::ReopenFailed);
        return false;
    }
    return printed;
}

enum class EntryOutcome { Printed, PassedOver, Unreadable, PrintFailed };

// One entry of the all-files run.
EntryOutcome correctEntry(ReviewState& state, const ReviewContext& context, Printer& printer,
                          const CorrectionSeams& seams, const std::string& folder,
                          const std::string& name) {
    const std::string full = folder + name;
    auto file = fitsShortString(full) ? context.files.openForReading(full) : nullptr;
    if (!file) {
        return EntryOutcome::Unreadable;
    }
    DosTextReader reader(*file);
    if (!readSheetHead(reader, state.sheet)) {
        file->close();
        return EntryOutcome::Unreadable;
    }
    EntryOutcome outcome = EntryOutcome::PassedOver;
    if (namesQuestionnaire(state.questionnaire.path.view(), state.sheet.questionnaireName)) {
        if (!readSheetTail(reader, state.sheet)) {
            file->close();
            return EntryOutcome::Unreadable;
        }
        outcome = printWithHourglass(state, context, printer, seams) ? EntryOutcome::Printed
                                                                     : EntryOutcome::PrintFailed;
    }
    if (!file->close()) {
        return EntryOutcome::Unreadable;
    }
    return outcome;
}

} // namespace

bool loadChosenQuestionnaire(ReviewState& state, const ReviewContext& context,
                             const std::string& path) {
    state.questionnaire.path = fitsShortString(path) ? ShortString(path) : ShortString();
    return LoadQuestionnaire(state, context);
}

bool CorrectOneAnswerFile(ReviewState& state, const ReviewContext& context, Printer& printer,
                          const CorrectionSeams& seams) {
    const auto chosen = seams.chooseQuestionnaire(true);
    if (!chosen) {
        return true;
    }
    if (!loadChosenQuestionnaire(state, context, *chosen)) {
        return false;
    }
    const auto entry = seams.chooseAnswerFile();
    if (!entry) {
        return true;
    }
    state.answerFileName = *entry;
    if (!ReadAnswerSheet(state, context)) {
        return false;
    }
    return reopenAndPrint(state, context, printer, seams);
}

bool CorrectAllAnswerFiles(ReviewState& state, const ReviewContext& context, Printer& printer,
                           const CorrectionSeams& seams) {
    const auto chosen = seams.chooseQuestionnaire(false);
    if (!chosen) {
        return true;
    }
    if (!loadChosenQuestionnaire(state, context, *chosen)) {
        return false;
    }
    const std::string folder(folderPart(state.questionnaire.path.view()));
    const auto entries = searchAnswerFiles(folder);
    bool allWell = true;
    int done = 0;
    for (const auto& name : entries) {
        switch (correctEntry(state, context, printer, seams, folder, name)) {
        case EntryOutcome::Unreadable:
            ShowErrorBox(context, text::SkipUnreadable);
            allWell = false;
            break;
        case EntryOutcome::PrintFailed:
            allWell = false;
            break;
        case EntryOutcome::Printed:
        case EntryOutcome::PassedOver:
            break;
        }
        seams.progress(++done, static_cast<int>(entries.size()));
    }
    return allWell;
}

} // namespace talora
