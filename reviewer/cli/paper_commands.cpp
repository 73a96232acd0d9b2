/*
 * Runs the paper commands: it makes answer sheets and question papers as PDF files, and turns
 * scanned sheets into answer files. Each command first loads the questionnaire through loadNamed
 * into its own ReviewState, and its records feed the layout, the PDF or the reading. Making a PDF
 * stops at the first failure, whereas reading scans goes on from sheet to sheet and remembers that
 * something failed. Results are reported on out, where a command has one, and refusals on err; the
 * exit status sums up the run.
 */
#include "paper_commands.h"

#include "ansi.h"
#include "atomic_save.h"
#include "class_list.h"
#include "marking/messages.h"
#include "numbers.h"
#include "paths.h"
#include "questionnaire_file.h"
#include "review_commands.h"
#include "sheet_layout.h"
#include "sheet_pdf.h"
#include "terminal_text.h"

#include <filesystem>
#include <span>

namespace talora {

namespace {

// Loads the questionnaire named on the command line; false (after the
// loader's messages) when it does not load.
bool loadNamed(const std::string& questionnaire, ReviewState& state, const ReviewContext& context,
               std::string& absolute) {
    // The error code keeps absolute() from throwing; on failure it gives an empty path. The caller
    // receives absolute even when loading fails, and uses it for the file name and the folder.
    std::error_code ec;
    absolute = std::filesystem::absolute(questionnaire, ec).lexically_normal().string();
    // A path too long for a ShortString is replaced by an empty one before the load is tried.
    state.questionnaire.path = fitsShortString(absolute) ? ShortString(absolute) : ShortString();
    if (!LoadQuestionnaire(state, context)) {
        ShowErrorBox(context, text::LoadFailed);
        return false;
    }
    return true;
}

// The span looks into state without copying, so state must stay alive and its records unchanged
// while the span is used.
std::span<const QuestionRecord> recordsOf(const ReviewState& state) {
    return {state.questionnaire.records.data(), state.questionnaire.count};
}

// Any name but "letter" means A4; parseTalovueOptions refuses other names beforehand.
scanning::Paper paperOf(const std::string& name) {
    return name == "letter" ? scanning::Paper::Letter : scanning::Paper::A4;
}

std::string inQuotes(std::string_view utf8) {
    return "« " + terminalText(utf8) + " »";
}

} // namespace

// Builds one SheetPrint per sheet, lays the questions out once, then saves the PDF and, if asked,
// the layout. A positive copies takes precedence over any class list.
int runAnswerSheets(const AnswerSheetsArguments& args, const ReviewContext& context,
                    std::ostream& out, std::ostream& err) {
    ReviewState state;
    std::string qcm;
    if (!loadNamed(args.questionnaire, state, context, qcm)) {
        return exitstatus::Failed;
    }
    const auto records = recordsOf(state);
    // The part common to all sheets: the questionnaire's file name without its folder, and a
    // fingerprint of its questions. Each sheet copies it and adds its own number.
    scanning::SheetCode base;
    base.questionnaire = std::string(fileNamePart(qcm));
    base.fingerprint = scanning::questionsFingerprint(records);
    std::vector<SheetPrint> sheets;
    if (args.copies > 0) {
        // Numbered sheets run from 1 to copies and carry no pupil's name, so 3 copies give sheets
        // 1, 2 and 3.
        for (int n = 1; n <= args.copies; ++n) {
            auto code = base;
            code.sheet = n;
            sheets.push_back({code, {}});
        }
    } else {
        // The list named by the user wins; otherwise one is looked for beside the questionnaire.
        // When neither gives a path, the command line is at fault, hence UsageError and not
        // Failed.
        const std::string listPath = args.classList.empty() ? classListBeside(qcm) : args.classList;
        if (listPath.empty()) {
            err << "talovue : il faut une liste de classe (CLASSE.TXT à côté du questionnaire, "
                   "ou --class-list LISTE) ou un nombre de feuilles (--copies N).\n";
            return exitstatus::UsageError;
        }
        std::string error;
        const auto list = ReadClassList(listPath, &error);
        if (!list) {
            err << "talovue : " << terminalText(error) << '\n';
            return exitstatus::Failed;
        }
        if (list->names.empty()) {
            err << "talovue : la liste de classe " << inQuotes(listPath) << " ne nomme personne.\n";
            return exitstatus::Failed;
        }
        // Sheets are numbered from 1 in list order, so a longer list would need numbers above
        // MaxSheetNumber.
        if (list->names.size() > static_cast<std::size_t>(scanning::MaxSheetNumber)) {
            err << "talovue : la liste de classe " << inQuotes(listPath)
                << " nomme plus de 9999 élèves.\n";
            return exitstatus::Failed;
        }
        int n = 0;
        for (const auto& name : list->names) {
            auto code = base;
            code.sheet = ++n;
            // The code keeps the name as the list gave it, while the name passed for printing is
            // converted to UTF-8.
            code.pupil = name;
            sheets.push_back({code, ansiToUtf8(name)});
        }
    }
    const auto paper = paperOf(args.paper);
    // The same layout serves the PDF and the JSON file, so both describe the same positions.
    const auto layout = scanning::sheetLayout(records, paper);
    std::string error;
    const auto pdf = answerSheetsPdf(layout, paper, sheets, &error);
    if (!pdf) {
        err << "talovue : " << terminalText(error) << '\n';
        return exitstatus::Failed;
    }
    // The size is passed because a PDF may contain zero bytes, where a view made from the pointer
    // alone would stop.
    const auto saved = saveFileAtomically(
        args.output, std::string_view(pdf->constData(), static_cast<std::size_t>(pdf->size())),
        false);
    if (!saved.saved) {
        err << "talovue : " << inQuotes(args.output)
            << " n'a pas pu être écrit : " << terminalText(saved.error) << '\n';
        return exitstatus::Failed;
    }
    // Written after the PDF: if this save fails, the PDF is already in place although the command
    // returns Failed.
    if (!args.layout.empty()) {
        const auto json = scanning::layoutJson(layout, static_cast<int>(sheets.size()));
        const auto layoutSaved = saveFileAtomically(args.layout, json, false);
        if (!layoutSaved.saved) {
            err << "talovue : " << inQuotes(args.layout)
                << " n'a pas pu être écrit : " << terminalText(layoutSaved.error) << '\n';
            return exitstatus::Failed;
        }
    }
    out << terminalText(args.output) << " : " << sheets.size()
        << (sheets.size() > 1 ? " feuilles réponses" : " feuille réponses") << ".\n";
    return exitstatus::Ok;
}

// Has no output stream: success shows only in the exit status, and messages go to err.
int runQuestionPaper(const std::string& questionnaire, const std::string& output,
                     const std::string& paper, const ReviewContext& context, std::ostream& err) {
    ReviewState state;
    std::string qcm;
    if (!loadNamed(questionnaire, state, context, qcm)) {
        return exitstatus::Failed;
    }
    const QByteArray pdf =
        questionPaperPdf(recordsOf(state), paperOf(paper), std::string(fileNamePart(qcm)));
    const auto saved = saveFileAtomically(
        output, std::string_view(pdf.constData(), static_cast<std::size_t>(pdf.size())), false);
    if (!saved.saved) {
        err << "talovue : " << inQuotes(output)
            << " n'a pas pu être écrit : " << terminalText(saved.error) << '\n';
        return exitstatus::Failed;
    }
    return exitstatus::Ok;
}

// Reads all the scans first, then writes the answer files one by one. A refused sheet does not
// stop the next ones, but makes the final status Failed.
int runReadScans(const ReadScansArguments& args, const ReviewContext& context, std::ostream& out,
                 std::ostream& err) {
    ReviewState state;
    std::string qcm;
    if (!loadNamed(args.questionnaire, state, context, qcm)) {
        return exitstatus::Failed;
    }
    const auto records = recordsOf(state);
    const std::string folder = args.folder.empty() ? std::string(folderPart(qcm)) : args.folder;
    std::error_code ec;
    // Checked before the scans are read, so a wrong folder is reported without waiting for them.
    // The error code form returns false instead of throwing.
    if (!std::filesystem::is_directory(folder, ec)) {
        err << "talovue : le dossier " << inQuotes(folder) << " n'existe pas.\n";
        return exitstatus::UsageError;
    }
    const auto questionnaire =
        paperQuestionnaire(qcm, std::vector<QuestionRecord>(records.begin(), records.end()));
    // Stays empty when no progress is wanted.
    std::function<void(int, int)> progress;
    if (args.showProgress) {
        progress = [&err](int done, int total) {
            // The carriage return rewrites the same terminal line; only the last file, when done
            // equals total, ends it with a newline.
            err << "\r" << integerText(done) << " / " << integerText(total) << " fichiers lus"
                << (done == total ? "\n" : "") << std::flush;
        };
    }
    auto run = readScanFiles(questionnaire, args.scans, false, progress);
    for (const auto& event : run.events) {
        err << "talovue : " << terminalText(event.text) << '\n';
    }
    bool failed = run.failed();
    // Called once for each sheet about to be written, so with the local clock two sheets may carry
    // different times.
    const auto now = args.clock ? args.clock : std::function<SheetTime()>(localTimeNow);
    for (const auto& sheet : run.sheets) {
        const int uncertain = uncertainBoxes(sheet);
        // Uncertain boxes are listed whatever the decision. With two of them and --uncertain
        // empty, two lines are printed and the sheet is still written; with ask, the lines are
        // followed by a refusal.
        for (const auto& box : sheet.boxes) {
            if (box.state == scanning::BoxState::Uncertain) {
                out << terminalText(uncertainLine(sheet, box)) << '\n';
            }
        }
        if (uncertain > 0 && args.uncertain == UncertainBoxes::Ask) {
            err << "talovue : " << terminalText(sheet.title) << " (" << terminalText(sheet.where)
                << ") n'est pas écrite : "
                << (uncertain > 1 ? "des cases sont incertaines" : "une case est incertaine")
                << " (--uncertain ticked ou empty les décide).\n";
            failed = true;
            continue;
        }
        // Ask gets this far only when uncertainBoxes gave 0, so no box is left to decide.
        const auto answers = answerSheetOf(questionnaire, sheet, args.uncertain, now());
        const auto written = writeAnswerFile(folder, answers);
        // An empty name is the sign that no file was written; error then holds the reason.
        if (written.name.empty()) {
            err << "talovue : " << terminalText(sheet.title) << " : " << terminalText(written.error)
                << ".\n";
            failed = true;
            continue;
        }
        out << terminalText(sheet.title) << " : " << terminalText(written.name) << '\n';
        // The file holds what it can; what it cannot is said.
        if (const auto cut = answersCutAt(answers)) {
            // The file is already written and named on out at this point; the cut still makes the
            // run fail, so a script can notice the incomplete answers.
            err << "talovue : " << terminalText(answersCutMessage(sheet, answers, *cut)) << '\n';
            failed = true;
        }
    }
    return failed ? exitstatus::Failed : exitstatus::Ok;
}

} // namespace talora
