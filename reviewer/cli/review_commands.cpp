/*
 * Runs the reviewer's commands without a window: two load one sheet and write its figures or its
 * grid as tab-separated lines, the two others hand a questionnaire to the correction runs and a
 * printer. The first pair goes through openSheet, which fills a ReviewState in a fixed order,
 * questionnaire before sheet, and builds views from it once both are in. The second pair leaves
 * the loading to the run and answers its choosers with names fixed beforehand. Nothing reaches
 * `out` until loading has succeeded, so a failed command leaves no partial result there.
 */
#include "review_commands.h"

#include "ansi.h"
#include "answer_sheet_file.h"
#include "correction_runs.h"
#include "marking/messages.h"
#include "marking/tally.h"
#include "numbers.h"
#include "paths.h"
#include "questionnaire_file.h"
#include "results.h"
#include "terminal_text.h"

#include <filesystem>
#include <memory>

namespace talora {
namespace {

// Compares the resolved forms, so "./d", "d/../d" and a link to d count as one folder.
// weakly_canonical accepts a path whose last parts don't exist; an error on either side makes the
// folders differ.
bool sameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec1, ec2;
    const auto ca = std::filesystem::weakly_canonical(a, ec1);
    const auto cb = std::filesystem::weakly_canonical(b, ec2);
    return !ec1 && !ec2 && ca == cb;
}

} // namespace

namespace {
// The answer file must lie in the questionnaire's folder; nullopt otherwise
// (the message is written).
bool answerInQuestionnaireFolder(const std::string& qcm, const std::string& answer,
                                 std::ostream& err) {
    const std::string answerFolder(folderPart(answer));
    // An empty folder part means a bare name, which is looked up beside the questionnaire anyway,
    // so it passes without a comparison.
    if (!answerFolder.empty() && !sameFolder(answerFolder, std::string(folderPart(qcm)))) {
        err << "talovue : le fichier de réponses doit se trouver dans le dossier du "
               "questionnaire.\n";
        return false;
    }
    return true;
}

// On an error the path is returned as given, so the run that receives it still has a name to try
// and to report.
std::string absolutePath(const std::string& path) {
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute.string();
}
} // namespace

int openSheet(const SheetArguments& args, ReviewState& state, const ReviewContext& context,
              std::ostream& err) {
    if (args.questionnaire.empty() || args.answerFile.empty()) {
        err << "talovue : il faut un questionnaire et un fichier de réponses.\n";
        return exitstatus::UsageError;
    }
    std::error_code ec;
    // Made absolute before the folders are compared: a bare FILE.QCM has no folder part to set
    // against the one in ./A.REP.
    const auto qcm = std::filesystem::absolute(args.questionnaire, ec).string();
    const std::string answerFolder(folderPart(args.answerFile));
    if (!answerFolder.empty() && !sameFolder(answerFolder, std::string(folderPart(qcm)))) {
        err << "talovue : le fichier de réponses doit se trouver dans le dossier du "
               "questionnaire.\n";
        return exitstatus::UsageError;
    }
    // A name that does not fit is refused as the loader refuses it, never cut.
    state.questionnaire.path = fitsShortString(qcm) ? ShortString(qcm) : ShortString();
    if (!LoadQuestionnaire(state, context)) {
        ShowErrorBox(context, text::LoadFailed);
        return exitstatus::Failed;
    }
    // Only the name is kept, because answerFilePath puts it back behind the questionnaire's
    // folder, which the check above found to be the same one.
    state.answerFileName = std::string(fileNamePart(args.answerFile));
    // ReadAnswerSheet shows a message for each way it fails, so unlike the load above no box is
    // added here.
    if (!ReadAnswerSheet(state, context)) {
        return exitstatus::Failed;
    }
    return exitstatus::Ok;
}

int runResults(const SheetArguments& args, const ReviewContext& context, std::ostream& out,
               std::ostream& err) {
    auto state = std::make_unique<ReviewState>();
    if (const int status = openSheet(args, *state, context, err); status != exitstatus::Ok) {
        return status;
    }
    BuildSheetView(*state); // counts the tally as the view does
    const ResultsView view = BuildResultsView(*state, context);
    out << "B\t" << view.good << '\n'
        << "M\t" << view.bad << '\n'
        << "O\t" << view.forgotten << '\n'
        << "A\t" << terminalText(view.helpCalls) << '\n'
        << "L_Note\t" << view.mark << '\n';
    return exitstatus::Ok;
}

int runShow(const SheetArguments& args, const ReviewContext& context, std::ostream& out,
            std::ostream& err) {
    auto state = std::make_unique<ReviewState>();
    if (const int status = openSheet(args, *state, context, err); status != exitstatus::Ok) {
        return status;
    }
    const SheetView view = BuildSheetView(*state);
    // Host names as the terminal can show them, file texts as their characters.
    out << "Nom_Qcm\t" << terminalText(view.nomQcm.view()) << '\n'
        << "Nom_Rpp\t" << terminalText(view.nomRpp.view()) << '\n'
        << "Nom\t" << terminalText(ansiToUtf8(view.nom.view())) << '\n'
        << "Debut\t" << terminalText(ansiToUtf8(view.debut.view())) << '\n'
        << "Fin\t" << terminalText(ansiToUtf8(view.fin.view())) << '\n';
    // `row` is the grid's own index and is printed as it stands, so skipped blank rows leave gaps
    // in the numbers instead of shifting the later ones.
    for (std::size_t row = 0; row < view.grid.size(); ++row) {
        const auto& cells = view.grid[row];
        if (cells[0].empty() && cells[1].empty() && cells[2].empty()) {
            continue;
        }
        out << integerText(row);
        for (const auto& cell : cells) {
            out << '\t' << terminalText(ansiToUtf8(cell.view()));
        }
        out << '\n';
    }
    return exitstatus::Ok;
}

namespace {

// A correction run's exit status. The runs add nothing to the loader's own
// messages, and it has none for an empty file: headless, a failed load still
// says so, as the view command does.
int finishedRun(bool succeeded, const ReviewState& state, const ReviewContext& context) {
    if (succeeded) {
        return exitstatus::Ok;
    }
    // A count of 0 is the sign that no question was loaded. With questions present, the run failed
    // later, and a load message would mislead.
    if (state.questionnaire.count == 0) {
        ShowErrorBox(context, text::LoadFailed);
    }
    return exitstatus::Failed;
}

} // namespace

int runPrint(const SheetArguments& args, const ReviewContext& context, Printer& printer,
             std::ostream& err, bool scaleMark) {
    const std::string qcm = absolutePath(args.questionnaire);
    if (!answerInQuestionnaireFolder(qcm, args.answerFile, err)) {
        return exitstatus::UsageError;
    }
    auto state = std::make_unique<ReviewState>();
    state->reportScaleMark = scaleMark;
    CorrectionSeams seams;
    // The chooser answers at once with the path already resolved, whatever its flag says. It holds
    // `qcm` by reference, so the string must outlive the run, as it does here.
    seams.chooseQuestionnaire = [&qcm](bool) { return qcm; };
    const std::string answer(fileNamePart(args.answerFile));
    seams.chooseAnswerFile = [&answer] { return answer; };
    // The run is an argument, so it has finished before finishedRun's body starts; `state` goes by
    // reference, and its count is read as the run left it.
    return finishedRun(CorrectOneAnswerFile(*state, context, printer, seams), *state, context);
}

int runPrintAll(const std::string& questionnaire, const ReviewContext& context, Printer& printer,
                std::ostream& err, bool showProgress, bool scaleMark) {
    const std::string qcm = absolutePath(questionnaire);
    auto state = std::make_unique<ReviewState>();
    state->reportScaleMark = scaleMark;
    CorrectionSeams seams;
    seams.chooseQuestionnaire = [&qcm](bool) { return qcm; };
    if (showProgress) {
        // The carriage return makes each call write over the line before it, as in "3 / 12
        // fichiers". The line break comes when done equals found, so that later output starts on a
        // fresh line.
        seams.progress = [&err](int done, int found) {
            err << "\r" << integerText(done) << " / " << integerText(found) << " fichiers"
                << (done == found ? "\n" : "") << std::flush;
        };
    }
    return finishedRun(CorrectAllAnswerFiles(*state, context, printer, seams), *state, context);
}

} // namespace talora
