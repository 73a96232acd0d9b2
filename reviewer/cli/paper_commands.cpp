#include "paper_commands.h"

#include "ansi.h"
#include "answer_file_name.h"
#include "atomic_save.h"
#include "class_list.h"
#include "file_failure_reason.h"
#include "host_io.h"
#include "messages.h"
#include "numbers.h"
#include "paths.h"
#include "pending_file.h"
#include "questionnaire_file.h"
#include "review_commands.h"
#include "scan_pages.h"
#include "scan_reader.h"
#include "sheet_code.h"
#include "sheet_layout.h"
#include "sheet_pdf.h"
#include "terminal_text.h"

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <map>
#include <span>
#include <unistd.h>

namespace talora {

namespace {

using scanning::BoxState;

// Loads the questionnaire named on the command line; false (after the
// loader's messages) when it does not load.
bool loadNamed(const std::string& questionnaire, ReviewState& state, const ReviewContext& context,
               std::string& absolute) {
    std::error_code ec;
    absolute = std::filesystem::absolute(questionnaire, ec).lexically_normal().string();
    state.questionnaire.path = fitsShortString(absolute) ? ShortString(absolute) : ShortString();
    if (!LoadQuestionnaire(state, context)) {
        ShowErrorBox(context, text::LoadFailed);
        return false;
    }
    return true;
}

std::span<const QuestionRecord> recordsOf(const ReviewState& state) {
    return {state.questionnaire.records.data(), state.questionnaire.count};
}

scanning::Paper paperOf(const std::string& name) {
    return name == "letter" ? scanning::Paper::Letter : scanning::Paper::A4;
}

std::string inQuotes(std::string_view utf8) {
    return "« " + terminalText(utf8) + " »";
}

SheetTime localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
}

// "Feuille N (NAME)", UTF-8, for the lists.
std::string sheetTitle(const scanning::SheetCode& code) {
    std::string title = "Feuille " + integerText(code.sheet);
    if (!code.pupil.empty()) {
        title += " (" + ansiToUtf8(code.pupil) + ")";
    }
    return title;
}

struct Written {
    std::string name; // the file's name, or empty
    int error = 0;
};

// The answer file's bytes as a new file of folder, named from its first line
// as TALOXE names its files: never over another file.
Written writeNewAnswerFile(const std::string& folder, const AnswerSheet& sheet,
                           const std::string& bytes) {
    const std::string base = answerFileBase(sheet.pupilName.view());
    auto file = hostio::PendingFile::create(folder + "/" + answerFileName(base, 1));
    if (!file) {
        return {{}, errno};
    }
    if (!file->write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()) ||
        ::fsync(file->fd()) != 0) {
        const int error = file->error() != 0 ? file->error() : errno;
        file->discard();
        return {{}, error};
    }
    for (int n = 1; n < 10000; ++n) {
        const std::string name = answerFileName(base, n);
        switch (file->placeAsNew(folder + "/" + name)) {
        case hostio::PendingFile::NewName::Placed:
            hostio::syncFolder(folder);
            return {name, 0};
        case hostio::PendingFile::NewName::Taken:
            continue;
        case hostio::PendingFile::NewName::Failed:
            return {{}, file->error()};
        }
    }
    file->discard();
    return {{}, EEXIST};
}

} // namespace

int runAnswerSheets(const AnswerSheetsArguments& args, const ReviewContext& context,
                    std::ostream& out, std::ostream& err) {
    ReviewState state;
    std::string qcm;
    if (!loadNamed(args.questionnaire, state, context, qcm)) {
        return exitcode::Failed;
    }
    const auto records = recordsOf(state);
    scanning::SheetCode base;
    base.questionnaire = std::string(fileNamePart(qcm));
    base.fingerprint = scanning::questionsFingerprint(records);
    std::vector<SheetPrint> sheets;
    if (args.copies > 0) {
        for (int n = 1; n <= args.copies; ++n) {
            auto code = base;
            code.sheet = n;
            sheets.push_back({code, {}});
        }
    } else {
        const std::string listPath = args.classList.empty() ? classListBeside(qcm) : args.classList;
        if (listPath.empty()) {
            err << "talovue : il faut une liste de classe (CLASSE.TXT à côté du questionnaire, "
                   "ou --class-list LISTE) ou un nombre de feuilles (--copies N).\n";
            return exitcode::BadArguments;
        }
        std::string error;
        const auto list = ReadClassList(listPath, &error);
        if (!list) {
            err << "talovue : " << terminalText(error) << '\n';
            return exitcode::Failed;
        }
        if (list->names.empty()) {
            err << "talovue : la liste de classe " << inQuotes(listPath) << " ne nomme personne.\n";
            return exitcode::Failed;
        }
        if (list->names.size() > static_cast<std::size_t>(scanning::MaxSheetNumber)) {
            err << "talovue : la liste de classe " << inQuotes(listPath)
                << " nomme plus de 9999 élèves.\n";
            return exitcode::Failed;
        }
        int n = 0;
        for (const auto& name : list->names) {
            auto code = base;
            code.sheet = ++n;
            code.pupil = name;
            sheets.push_back({code, ansiToUtf8(name)});
        }
    }
    const auto paper = paperOf(args.paper);
    const auto layout = scanning::sheetLayout(records, paper);
    std::string error;
    const auto pdf = answerSheetsPdf(layout, paper, sheets, &error);
    if (!pdf) {
        err << "talovue : " << terminalText(error) << '\n';
        return exitcode::Failed;
    }
    const auto saved = saveFileAtomically(
        args.output, std::string_view(pdf->constData(), static_cast<std::size_t>(pdf->size())),
        false);
    if (!saved.saved) {
        err << "talovue : " << inQuotes(args.output)
            << " n'a pas pu être écrit : " << terminalText(saved.error) << '\n';
        return exitcode::Failed;
    }
    if (!args.layout.empty()) {
        const auto json = scanning::layoutJson(layout, static_cast<int>(sheets.size()));
        const auto layoutSaved = saveFileAtomically(args.layout, json, false);
        if (!layoutSaved.saved) {
            err << "talovue : " << inQuotes(args.layout)
                << " n'a pas pu être écrit : " << terminalText(layoutSaved.error) << '\n';
            return exitcode::Failed;
        }
    }
    out << terminalText(args.output) << " : " << sheets.size()
        << (sheets.size() > 1 ? " feuilles réponses" : " feuille réponses") << ".\n";
    return exitcode::Done;
}

int runQuestionPaper(const std::string& questionnaire, const std::string& output,
                     const std::string& paper, const ReviewContext& context, std::ostream& err) {
    ReviewState state;
    std::string qcm;
    if (!loadNamed(questionnaire, state, context, qcm)) {
        return exitcode::Failed;
    }
    const QByteArray pdf =
        questionPaperPdf(recordsOf(state), paperOf(paper), std::string(fileNamePart(qcm)));
    const auto saved = saveFileAtomically(
        output, std::string_view(pdf.constData(), static_cast<std::size_t>(pdf.size())), false);
    if (!saved.saved) {
        err << "talovue : " << inQuotes(output)
            << " n'a pas pu être écrit : " << terminalText(saved.error) << '\n';
        return exitcode::Failed;
    }
    return exitcode::Done;
}

int runReadScans(const ReadScansArguments& args, const ReviewContext& context, std::ostream& out,
                 std::ostream& err) {
    ReviewState state;
    std::string qcm;
    if (!loadNamed(args.questionnaire, state, context, qcm)) {
        return exitcode::Failed;
    }
    const auto records = recordsOf(state);
    const std::string folder = args.folder.empty() ? std::string(folderPart(qcm)) : args.folder;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        err << "talovue : le dossier " << inQuotes(folder) << " n'existe pas.\n";
        return exitcode::BadArguments;
    }
    const std::string qcmName(fileNamePart(qcm));
    const std::string fingerprint = scanning::questionsFingerprint(records);
    const auto layout = scanning::sheetLayout(records, scanning::Paper::A4);
    const auto now = args.clock ? args.clock : std::function<SheetTime()>(localNow);
    bool failed = false;
    std::map<int, std::string> seen; // sheet number: where it was read
    for (const auto& scan : args.scans) {
        auto opened = scanning::ScanFile::open(scan);
        if (auto* reason = std::get_if<std::string>(&opened)) {
            err << "talovue : " << inQuotes(scan) << " : " << terminalText(*reason) << '\n';
            failed = true;
            continue;
        }
        const auto& file = std::get<std::unique_ptr<scanning::ScanFile>>(opened);
        const int pages = file->pageCount();
        for (int p = 0; p < pages; ++p) {
            const std::string where =
                pages > 1 ? inQuotes(scan) + ", page " + integerText(p + 1) : inQuotes(scan);
            const auto image = file->page(p);
            if (image.gray.empty()) {
                err << "talovue : " << where << " : " << terminalText(image.error) << '\n';
                failed = true;
                continue;
            }
            const auto found = scanning::findSheet(image.gray);
            if (found.kind == scanning::PageKind::Blank) {
                err << "talovue : " << where << " : page blanche, passée.\n";
                continue;
            }
            if (found.kind == scanning::PageKind::NoSheet) {
                err << "talovue : " << where
                    << " : ce n'est pas une feuille réponses (les quatre repères des coins sont "
                       "introuvables).\n";
                failed = true;
                continue;
            }
            const auto code = found.kind == scanning::PageKind::Sheet
                                  ? scanning::parseCodeText(found.codeText)
                                  : std::nullopt;
            if (found.kind == scanning::PageKind::NoCode) {
                err << "talovue : " << where << " : le code de la feuille est illisible.\n";
                failed = true;
                continue;
            }
            if (!code) {
                err << "talovue : " << where
                    << " : ce code n'est pas celui d'une feuille réponses de TALOVUE.\n";
                failed = true;
                continue;
            }
            if (asciiUpper(code->questionnaire) != asciiUpper(qcmName)) {
                err << "talovue : " << where << " : cette feuille est celle du questionnaire "
                    << inQuotes(code->questionnaire) << ", pas de " << inQuotes(qcmName) << ".\n";
                failed = true;
                continue;
            }
            if (code->fingerprint != fingerprint) {
                err << "talovue : " << where << " : cette feuille a été imprimée pour une autre "
                    << "version de " << inQuotes(qcmName)
                    << " (questions ou réponses changées depuis) : elle n'est pas lue.\n";
                failed = true;
                continue;
            }
            const std::string title = sheetTitle(*code);
            if (const auto before = seen.find(code->sheet); before != seen.end()) {
                err << "talovue : " << where << " : " << terminalText(title) << " a déjà été lue ("
                    << before->second << ") : elle n'est pas écrite deux fois.\n";
                failed = true;
                continue;
            }
            seen.emplace(code->sheet, where);
            const auto boxes = scanning::readBoxes(image.gray, found, layout);
            std::array<std::uint8_t, MaxQuestions> answers{};
            int uncertain = 0;
            for (const auto& box : boxes) {
                bool ticked = box.state == BoxState::Ticked;
                if (box.state == BoxState::Uncertain) {
                    ++uncertain;
                    out << terminalText(title) << " : question " << box.box.question
                        << ", proposition " << box.box.number << " : incertaine (noirceur "
                        << integerText(static_cast<int>(std::lround(box.darkness * 100)))
                        << " %)\n";
                    ticked = args.uncertain == UncertainBoxes::Ticked;
                }
                if (ticked) {
                    answers[box.box.question - 1] |=
                        static_cast<std::uint8_t>(1U << (box.box.proposal - 1));
                }
            }
            if (uncertain > 0 && args.uncertain == UncertainBoxes::Ask) {
                err << "talovue : " << terminalText(title) << " (" << where
                    << ") n'est pas écrite : "
                    << (uncertain > 1 ? "des cases sont incertaines" : "une case est incertaine")
                    << " (--uncertain ticked ou empty les décide).\n";
                failed = true;
                continue;
            }
            AnswerSheet sheet;
            sheet.pupilName = code->pupil.empty()
                                  ? ShortString("Feuille " + integerText(code->sheet))
                                  : ShortString(code->pupil);
            sheet.questionnaireName = ShortString(ansi(qcmName));
            const std::string moment = sheetTimeText(now());
            sheet.startText = ShortString(moment);
            sheet.endText = ShortString(moment);
            sheet.helpCallsText = ShortString("0");
            sheet.answers = ShortString(std::string(reinterpret_cast<const char*>(answers.data()),
                                                    state.questionnaire.count));
            const auto bytes = answerFileBytes(sheet);
            if (!bytes) {
                err << "talovue : " << terminalText(title) << " : le nom de l'élève ne peut pas "
                    << "être écrit dans un fichier de réponses.\n";
                failed = true;
                continue;
            }
            const auto written = writeNewAnswerFile(folder, sheet, *bytes);
            if (written.name.empty()) {
                err << "talovue : " << terminalText(title) << " : le fichier de réponses n'a pas "
                    << "pu être écrit dans " << inQuotes(folder) << " : "
                    << terminalText(fileFailureReason(written.error)) << ".\n";
                failed = true;
                continue;
            }
            out << terminalText(title) << " : " << terminalText(written.name) << '\n';
        }
    }
    return failed ? exitcode::Failed : exitcode::Done;
}

} // namespace talora
