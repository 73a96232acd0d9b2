#include "class_workbook.h"

#include "ansi.h"
#include "class_answers.h"
#include "file_failure_reason.h"
#include "host_io.h"
#include "marks.h"
#include "numbers.h"
#include "paths.h"
#include "pending_file.h"

#include <xlsxwriter.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <locale.h>
#include <memory>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace talora {
namespace {

// The workbook writer is loaded when a workbook is written, not at start:
// the window and the other commands do without it and its libraries.
struct XlsxWriter {
#define TALORA_XLSX_FUNCTIONS(X)                                                                   \
    X(workbook_new_opt)                                                                            \
    X(workbook_add_worksheet)                                                                      \
    X(workbook_add_format)                                                                         \
    X(workbook_close)                                                                              \
    X(worksheet_write_number)                                                                      \
    X(worksheet_write_string)                                                                      \
    X(worksheet_write_blank)                                                                       \
    X(worksheet_set_column)                                                                        \
    X(worksheet_autofilter)                                                                        \
    X(worksheet_freeze_panes)                                                                      \
    X(format_set_bold)                                                                             \
    X(format_set_num_format)                                                                       \
    X(format_set_align)                                                                            \
    X(format_set_pattern)                                                                          \
    X(format_set_bg_color)                                                                         \
    X(format_set_border)                                                                           \
    X(format_set_border_color)
#define TALORA_XLSX_POINTER(name) decltype(&::name) name = nullptr;
    TALORA_XLSX_FUNCTIONS(TALORA_XLSX_POINTER)
#undef TALORA_XLSX_POINTER
};

// The library's functions, or nullptr when it cannot be loaded; loaded once.
const XlsxWriter* loadXlsxWriter() {
    static const std::unique_ptr<XlsxWriter> loaded = []() -> std::unique_ptr<XlsxWriter> {
        void* library = ::dlopen(TALORA_XLSXWRITER_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            return nullptr;
        }
        auto functions = std::make_unique<XlsxWriter>();
        bool whole = true;
#define TALORA_XLSX_BIND(name)                                                                     \
    functions->name = reinterpret_cast<decltype(&::name)>(::dlsym(library, #name));                \
    whole = whole && functions->name != nullptr;
        TALORA_XLSX_FUNCTIONS(TALORA_XLSX_BIND)
#undef TALORA_XLSX_BIND
        // Left loaded: the writer is used again for the next workbook.
        return whole ? std::move(functions) : nullptr;
    }();
    return loaded.get();
}

// xlsx->function(...) calls the loaded library; WriteClassWorkbook checks it
// is there before anything is written.
struct LoadedXlsxWriter {
    const XlsxWriter* operator->() const { return loadXlsxWriter(); }
};
constexpr LoadedXlsxWriter xlsx;

// libxlsxwriter writes its numbers with the C library's printf, which
// follows the locale: a French one would write "12,5" into the XML. The C
// locale is made current on this thread while the workbook is written.
class CNumbersOnThisThread {
public:
    CNumbersOnThisThread() : c_(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))) {
        if (c_ != static_cast<locale_t>(nullptr)) {
            previous_ = uselocale(c_);
        }
    }
    ~CNumbersOnThisThread() {
        if (c_ != static_cast<locale_t>(nullptr)) {
            uselocale(previous_);
            freelocale(c_);
        }
    }
    CNumbersOnThisThread(const CNumbersOnThisThread&) = delete;
    CNumbersOnThisThread& operator=(const CNumbersOnThisThread&) = delete;
    [[nodiscard]] bool ok() const { return c_ != static_cast<locale_t>(nullptr); }

private:
    locale_t c_;
    locale_t previous_ = static_cast<locale_t>(nullptr);
};

// The number a text of the product shows ("12.50"), so that the workbook
// holds the marks exactly as every other front end shows them.
double shownNumber(const std::string& text) {
    double value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    while (begin < end && *begin == ' ') {
        ++begin;
    }
    std::from_chars(begin, end, value);
    return value;
}

std::string utf8(std::string_view ansiText) {
    return ansiToUtf8(ansiText);
}

// The pieces of one workbook being written; every call below checks the
// library's result once at the end (workbook_close reports the first fault).
class Writer {
public:
    explicit Writer(lxw_workbook* wb) : wb_(wb) {
        title_ = xlsx->workbook_add_format(wb_);
        xlsx->format_set_bold(title_);
        xlsx->format_set_bg_color(title_, 0xDDE4F0);
        xlsx->format_set_border(title_, LXW_BORDER_THIN);
        whole_ = xlsx->workbook_add_format(wb_);
        xlsx->format_set_num_format(whole_, "0");
        decimals_ = xlsx->workbook_add_format(wb_);
        xlsx->format_set_num_format(decimals_, "0.00");
        percent_ = xlsx->workbook_add_format(wb_);
        xlsx->format_set_num_format(percent_, "0%");
        bold_ = xlsx->workbook_add_format(wb_);
        xlsx->format_set_bold(bold_);
        boldPercent_ = xlsx->workbook_add_format(wb_);
        xlsx->format_set_bold(boldPercent_);
        xlsx->format_set_num_format(boldPercent_, "0%");
        for (auto [verdict, colour] :
             {std::pair{AnswerVerdict::AllRight, AllRightFill},
              std::pair{AnswerVerdict::SomeWrong, SomeWrongFill},
              std::pair{AnswerVerdict::NothingTicked, NothingTickedFill}}) {
            lxw_format* f = xlsx->workbook_add_format(wb_);
            xlsx->format_set_bg_color(f, colour);
            xlsx->format_set_pattern(f, LXW_PATTERN_SOLID);
            xlsx->format_set_align(f, LXW_ALIGN_CENTER);
            xlsx->format_set_border(f, LXW_BORDER_THIN);
            xlsx->format_set_border_color(f, 0xBFBFBF);
            verdicts_[static_cast<std::size_t>(verdict)] = f;
            // The legend's cells: the same colour, the text from the left.
            lxw_format* l = xlsx->workbook_add_format(wb_);
            xlsx->format_set_bg_color(l, colour);
            xlsx->format_set_pattern(l, LXW_PATTERN_SOLID);
            legends_[static_cast<std::size_t>(verdict)] = l;
        }
    }

    lxw_worksheet* sheet(const char* name) {
        lxw_worksheet* ws = xlsx->workbook_add_worksheet(wb_, name);
        if (ws == nullptr) {
            failed_ = true;
        }
        return ws;
    }
    // A NUL byte would end the cell's text: it is written \x00, as in the CSV.
    // "_xHHHH_" is how the file format writes a control character, so a text
    // of the sheet's own that starts so keeps its "_" written "_x005F_", also
    // when a control character (written "_x001C_" ...) follows it.
    void text(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, const std::string& value,
              lxw_format* format = nullptr) {
        const auto hex = [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        };
        std::string shown;
        for (std::size_t i = 0; i < value.size(); ++i) {
            const char c = value[i];
            if (c == '\0') {
                shown += "\\x00";
            } else if (c == '_' && i + 5 < value.size() && value[i + 1] == 'x' &&
                       hex(value[i + 2]) && hex(value[i + 3]) && hex(value[i + 4]) &&
                       hex(value[i + 5])) {
                shown += "_x005F_";
            } else {
                shown += c;
            }
        }
        check(xlsx->worksheet_write_string(ws, row, col, shown.c_str(), format));
    }
    void number(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, double value, lxw_format* format) {
        check(xlsx->worksheet_write_number(ws, row, col, value, format));
    }
    void blank(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, lxw_format* format) {
        check(xlsx->worksheet_write_blank(ws, row, col, format));
    }
    void titles(lxw_worksheet* ws, lxw_row_t row, const std::vector<std::string>& names) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            text(ws, row, static_cast<lxw_col_t>(i), names[i], title_);
        }
    }
    void width(lxw_worksheet* ws, lxw_col_t first, lxw_col_t last, double chars) {
        check(xlsx->worksheet_set_column(ws, first, last, chars, nullptr));
    }
    void check(lxw_error error) {
        if (error != LXW_NO_ERROR) {
            failed_ = true;
        }
    }
    [[nodiscard]] bool failed() const { return failed_; }

    lxw_format* whole_;
    lxw_format* decimals_;
    lxw_format* percent_;
    lxw_format* bold_;
    lxw_format* boldPercent_;
    lxw_format* title_;
    std::array<lxw_format*, 3> verdicts_{};
    std::array<lxw_format*, 3> legends_{};

private:
    lxw_workbook* wb_;
    bool failed_ = false;
};

void writePupils(Writer& w, const ClassWorkbook& content) {
    lxw_worksheet* ws = w.sheet("Élèves");
    if (ws == nullptr) {
        return;
    }
    const auto& pupils = content.results.pupils;
    w.width(ws, 0, 1, 22);
    w.width(ws, 2, 3, 20);
    w.width(ws, 4, 7, 10);
    w.width(ws, 8, 9, 22);
    w.width(ws, 10, 10, 44);
    xlsx->worksheet_freeze_panes(ws, 1, 0);
    const std::vector<std::string> titles{"Fichier",
                                          "Élève",
                                          "Début",
                                          "Fin",
                                          std::string(heading::HelpCalls),
                                          "Bonnes",
                                          "Mauvaises",
                                          "Oublis",
                                          std::string(heading::ScaleMark),
                                          std::string(heading::ReportMark),
                                          std::string(heading::Remark)};
    w.check(xlsx->worksheet_autofilter(ws, 0, 0, static_cast<lxw_row_t>(pupils.size()),
                                       static_cast<lxw_col_t>(titles.size() - 1)));
    w.titles(ws, 0, titles);
    lxw_row_t row = 1;
    for (const auto& p : pupils) {
        w.text(ws, row, 0, p.answerFile);
        w.text(ws, row, 1, utf8(p.sheet.pupilName));
        w.text(ws, row, 2, utf8(p.sheet.startText));
        w.text(ws, row, 3, utf8(p.sheet.endText));
        // The help calls as the sheet gives them: a number when it is one.
        const std::string help = utf8(p.sheet.helpCallsText);
        const auto first = help.find_first_not_of(' ');
        const auto last = help.find_last_not_of(' ');
        const std::string bare =
            first == std::string::npos ? "" : help.substr(first, last - first + 1);
        if (!bare.empty() && bare.size() <= 9 &&
            bare.find_first_not_of("0123456789") == std::string::npos) {
            w.number(ws, row, 4, shownNumber(bare), w.whole_);
        } else {
            w.text(ws, row, 4, help);
        }
        w.number(ws, row, 5, p.tally.good, w.whole_);
        w.number(ws, row, 6, p.tally.bad, w.whole_);
        w.number(ws, row, 7, p.tally.forgotten, w.whole_);
        w.number(ws, row, 8, shownNumber(markCell(p.proposedMark)), w.decimals_);
        w.number(ws, row, 9, shownNumber(markCell(p.reportMark)), w.decimals_);
        // A sheet to check by hand: its answers line stops early, or its
        // pupil handed in more than once.
        if (const std::string remarks = pupilRemarks(p); !remarks.empty()) {
            w.text(ws, row, 10, remarks);
        }
        ++row;
    }
}

void writeAnswers(Writer& w, const ClassWorkbook& content) {
    lxw_worksheet* ws = w.sheet("Réponses");
    if (ws == nullptr) {
        return;
    }
    const Questionnaire& q = content.questionnaire;
    const auto last = static_cast<lxw_col_t>(1 + q.count);
    w.width(ws, 0, 1, 22);
    if (q.count > 0) {
        w.width(ws, 2, last, 8);
    }
    xlsx->worksheet_freeze_panes(ws, 1, 2);
    std::vector<std::string> titles{"Fichier", "Élève"};
    for (int i = 1; i <= q.count; ++i) {
        titles.push_back("Q" + integerText(i));
    }
    w.titles(ws, 0, titles);
    lxw_row_t row = 1;
    for (const auto& p : content.results.pupils) {
        w.text(ws, row, 0, p.answerFile);
        w.text(ws, row, 1, utf8(p.sheet.pupilName));
        lxw_col_t col = 2;
        for (const AnswerCell& cell : answerCells(q, p.sheet.answers)) {
            lxw_format* f = w.verdicts_[static_cast<std::size_t>(cell.verdict)];
            if (cell.ticked.empty()) {
                w.blank(ws, row, col, f);
            } else {
                w.text(ws, row, col, cell.ticked, f);
            }
            ++col;
        }
        ++row;
    }
    w.text(ws, row, 0, "Entièrement juste", w.bold_);
    lxw_col_t col = 2;
    for (const auto& figures : content.analysis.questions) {
        w.number(ws, row, col++, figures.fullyRightShare, w.boldPercent_);
    }
    row += 2;
    w.text(ws, row++, 0, "Couleurs des cases :", w.bold_);
    w.text(ws, row, 0, "toutes les bonnes propositions, aucune fausse",
           w.legends_[static_cast<std::size_t>(AnswerVerdict::AllRight)]);
    ++row;
    w.text(ws, row, 0, "une proposition fausse cochée ou une bonne oubliée",
           w.legends_[static_cast<std::size_t>(AnswerVerdict::SomeWrong)]);
    ++row;
    w.text(ws, row, 0, "rien de coché",
           w.legends_[static_cast<std::size_t>(AnswerVerdict::NothingTicked)]);
}

void writeQuestions(Writer& w, const ClassWorkbook& content) {
    lxw_worksheet* ws = w.sheet("Questions");
    if (ws == nullptr) {
        return;
    }
    w.width(ws, 0, 0, 10);
    w.width(ws, 1, 1, 40);
    w.width(ws, 2, 4, 16);
    w.width(ws, 5, 5 + 2 * ProposalCount - 1, 14);
    xlsx->worksheet_freeze_panes(ws, 1, 2);
    std::vector<std::string> titles{"Question", "Texte", "Entièrement juste", "Discrimination",
                                    "Piège"};
    for (int k = 1; k <= ProposalCount; ++k) {
        titles.push_back("Proposition " + integerText(k) + " correcte");
        titles.push_back("Proposition " + integerText(k) + " cochée");
    }
    w.titles(ws, 0, titles);
    lxw_row_t row = 1;
    for (const auto& figures : content.analysis.questions) {
        const auto& record =
            content.questionnaire.records[static_cast<std::size_t>(figures.question - 1)];
        w.number(ws, row, 0, figures.question, w.whole_);
        w.text(ws, row, 1, utf8(record.questionText().view()));
        w.number(ws, row, 2, figures.fullyRightShare, w.percent_);
        w.number(ws, row, 3, figures.discrimination, w.decimals_);
        w.text(ws, row, 4, figures.misleading ? "oui" : "non");
        lxw_col_t col = 5;
        int k = 1;
        for (const auto& p : figures.proposals) {
            // A slot the question does not use (no text, not correct, ticked
            // by nobody) stays empty.
            if (record.proposalText(k++).empty() && !p.correct && p.tickedShare == 0) {
                col += 2;
                continue;
            }
            w.text(ws, row, col++, p.correct ? "oui" : "non");
            w.number(ws, row, col++, p.tickedShare, w.percent_);
        }
        ++row;
    }
    if (content.analysis.indicative) {
        ++row;
        w.text(ws, row, 0, "Moins de 10 feuilles : ces chiffres sont seulement indicatifs.",
               w.bold_);
    }
}

void writeClass(Writer& w, const ClassWorkbook& content) {
    lxw_worksheet* ws = w.sheet("Classe");
    if (ws == nullptr) {
        return;
    }
    w.width(ws, 0, 0, 24);
    w.width(ws, 1, 2, 30);
    lxw_row_t row = 0;
    w.text(ws, row, 0, "Questionnaire", w.bold_);
    w.text(ws, row++, 1, std::string(fileNamePart(content.questionnaire.path.view())));
    ++row;
    const auto [a, b] = classMarkFigures(content.results);
    w.titles(ws, row++,
             {"Classe", std::string(heading::ScaleMark), std::string(heading::ReportMark)});
    w.text(ws, row, 0, "Feuilles");
    w.number(ws, row, 1, a.count, w.whole_);
    w.number(ws, row++, 2, b.count, w.whole_);
    const std::pair<const char*, std::pair<long double, long double>> figures[] = {
        {"Moyenne", {a.mean, b.mean}},
        {"Médiane", {a.median, b.median}},
        {"Plus basse", {a.lowest, b.lowest}},
        {"Plus haute", {a.highest, b.highest}}};
    for (const auto& [name, values] : figures) {
        w.text(ws, row, 0, name);
        w.number(ws, row, 1, shownNumber(figureCell(values.first)), w.decimals_);
        w.number(ws, row++, 2, shownNumber(figureCell(values.second)), w.decimals_);
    }
    ++row;
    w.titles(ws, row++, {"Fichier écarté", "Raison"});
    for (const auto& l : content.results.leftOut) {
        w.text(ws, row, 0, l.answerFile);
        w.text(ws, row++, 1, l.reason);
    }
    if (content.results.leftOut.empty()) {
        w.text(ws, row++, 0, "aucun");
    }
    ++row;
    if (content.roll == nullptr) {
        w.text(ws, row, 0, "Liste de classe", w.bold_);
        w.text(ws, row, 1, "aucune");
        return;
    }
    w.text(ws, row, 0, "Liste de classe", w.bold_);
    w.text(ws, row++, 1, std::string(fileNamePart(content.roll->listPath)));
    ++row;
    w.titles(ws, row++, {"Absent"});
    for (const auto& name : content.roll->absent) {
        w.text(ws, row++, 0, utf8(name));
    }
    if (content.roll->absent.empty()) {
        w.text(ws, row++, 0, "aucun");
    }
    ++row;
    w.titles(ws, row++, {"Nom inconnu de la liste", "Fichier"});
    for (const auto& u : content.roll->unknown) {
        w.text(ws, row, 0, utf8(u.pupilName));
        w.text(ws, row++, 1, u.answerFile);
    }
    if (content.roll->unknown.empty()) {
        w.text(ws, row++, 0, "aucun");
    }
}

// libxlsxwriter keeps no errno of its own failures: a full disk is told by
// the disk itself.
int failureOf(const std::string& folder, int error) {
    struct statvfs fs {};
    if (::statvfs(folder.c_str(), &fs) == 0 && fs.f_bavail == 0) {
        return ENOSPC;
    }
    return error != 0 ? error : EIO;
}

} // namespace

std::optional<std::string> WriteClassWorkbook(const std::string& path,
                                              const ClassWorkbook& content) {
    // A file-size limit is an ordinary write failure, not the program's end.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::filesystem::path target(path);
    const std::string folder =
        target.parent_path().empty() ? std::string(".") : target.parent_path().string();
    const std::string shown = "Le classeur « " + path + " » n'a pas pu être enregistré : ";
    auto failed = [&](int error) {
        return shown + fileFailureReason(failureOf(folder, error)) + ".";
    };

    if (loadXlsxWriter() == nullptr) {
        return shown + "la bibliothèque libxlsxwriter est introuvable ou incomplète.";
    }

    // Unnamed until whole (or under a hidden name where the file system
    // cannot make unnamed files): a failure, a kill or a full disk leave
    // nothing behind and the file already there as it was.
    errno = 0;
    const auto pending = hostio::PendingFile::create(path);
    if (!pending) {
        return failed(errno);
    }
    const CNumbersOnThisThread cNumbers;
    if (!cNumbers.ok()) {
        pending->discard();
        return failed(ENOMEM);
    }
    // The library writes by name: the pending file's own descriptor's.
    const std::string writeName = "/proc/self/fd/" + integerText(pending->fd());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    errno = 0;
    lxw_workbook* wb = xlsx->workbook_new_opt(writeName.c_str(), &options);
    if (wb == nullptr) {
        const int e = errno;
        pending->discard();
        return failed(e);
    }
    Writer w(wb);
    writePupils(w, content);
    writeAnswers(w, content);
    writeQuestions(w, content);
    writeClass(w, content);
    errno = 0;
    const lxw_error closed = xlsx->workbook_close(wb);
    const int closeError = errno;
    if (closed != LXW_NO_ERROR || w.failed()) {
        pending->discard();
        return failed(closeError);
    }
    // On the disk before it takes its name.
    if (::fsync(pending->fd()) != 0) {
        const int e = errno;
        pending->discard();
        return failed(e);
    }
    if (pending->place() != hostio::PlaceResult::Placed) {
        return failed(pending->error());
    }
    hostio::syncFolder(folder);
    return std::nullopt;
}

} // namespace talora
