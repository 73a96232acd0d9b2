#include "correction_runs.h"

#include "answer_sheet_file.h"
#include "correction_report.h"
#include "dos_text_reader.h"
#include "marking/answer_file_search.h"
#include "marking/messages.h"
#include "paths.h"
#include "questionnaire_file.h"
#include "report_jobs.h"

#include <deque>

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
    file->close(); // a file read whole loses nothing if its close fails
    return printed;
}

enum class EntryOutcome { Printed, PassedOver, Unreadable, PrintFailed };

// An entry of the all-files run, read: its sheet is in the state when it
// belongs to the questionnaire.
// Reads one entry of the all-files run; `print` is called on a matching sheet
// while its file is still open, as the report comes before the closing.
EntryOutcome correctEntry(ReviewState& state, const ReviewContext& context,
                          const std::string& folder, const std::string& name,
                          const std::function<EntryOutcome()>& print) {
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
        outcome = print();
    }
    file->close(); // a file read whole loses nothing if its close fails
    return outcome;
}

// What the run tells the teacher of one entry, once every entry before it is
// told: the report's failure, then the file's.
bool reportEntry(const ReviewContext& context, EntryOutcome outcome, bool printFailed,
                 const std::string& reason) {
    if (printFailed) {
        ShowReportFailure(context, reason);
    }
    if (outcome == EntryOutcome::Unreadable) {
        ShowErrorBox(context, text::SkipUnreadable);
    }
    return !printFailed && outcome != EntryOutcome::Unreadable &&
           outcome != EntryOutcome::PrintFailed;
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
    const bool printed = reopenAndPrint(state, context, printer, seams);
    if (!printer.endRun()) {
        ShowReportFailure(context, printer.lastError());
        return false;
    }
    return printed;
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

    // A printer that takes its jobs' places in order and lets them be drawn
    // elsewhere gets them drawn side by side: each report is recorded here, in
    // the folder's order, drawn on a thread of the pool, and its end, its
    // messages and the progress are taken back here in the folder's order.
    // Any other printer gets its reports one after the other.
    struct Pending {
        EntryOutcome outcome;
        bool drawn; // by the pool
    };
    std::deque<Pending> pending;
    std::unique_ptr<ReportPool> pool;
    bool inTurn = seams.reportThreads == 1;
    bool allWell = true;
    int done = 0;
    const auto tell = [&] {
        const Pending p = pending.front();
        pending.pop_front();
        ReportPool::Outcome drawn{true, {}};
        if (p.drawn) {
            seams.hourglass(true);
            drawn = pool->takeOldest(seams.keepAlive);
            seams.hourglass(false);
        }
        allWell = reportEntry(context, p.outcome, !drawn.printed, drawn.error) && allWell;
        seams.progress(++done, static_cast<int>(entries.size()));
    };
    for (const auto& name : entries) {
        bool drawn = false;
        const auto outcome = correctEntry(state, context, folder, name, [&] {
            if (!inTurn) {
                RecordingJobPrinter recorder(printer.pageWidth(), printer.pageHeight());
                Corrige_Imprime(state, context, recorder);
                if (auto job = printer.detachJob(state.sheet.pupilName.view())) {
                    if (!pool) {
                        pool = std::make_unique<ReportPool>(seams.reportThreads);
                    }
                    pool->give(std::move(job), recorder.take());
                    drawn = true;
                    return EntryOutcome::Printed;
                }
                inTurn = true;
            }
            // The report shows its own failure.
            return printWithHourglass(state, context, printer, seams) ? EntryOutcome::Printed
                                                                      : EntryOutcome::PrintFailed;
        });
        pending.push_back({outcome, drawn});
        // Enough reports ahead to keep every thread busy, never the whole class.
        while (!pending.empty() &&
               (!pending.front().drawn ||
                pool->waiting() > static_cast<std::size_t>(2 * pool->threads()))) {
            tell();
        }
    }
    while (!pending.empty()) {
        tell();
    }
    if (!printer.endRun()) {
        ShowReportFailure(context, printer.lastError());
        return false;
    }
    return allWell;
}

} // namespace talora
