#include "class_workbook.h"

#include "ansi.h"
#include "answer_file.h"
#include "class_answers.h"
#include "class_tables.h"
#include "file_failure_reason.h"
#include "host_io.h"
#include "marking/marks.h"
#include "numbers.h"
#include "paths.h"
#include "pending_file.h"
#include "pupil_table.h"
#include "question_table.h"

#include <unzip.h>
#include <xlsxwriter.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <locale.h>
#include <memory>
#include <sys/resource.h>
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
    X(worksheet_write_datetime)                                                                    \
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
    // The initialiser of a local static runs once, also when several threads arrive together. A
    // failure is kept as well: after one null result the later calls return null without trying
    // again.
    static const std::unique_ptr<XlsxWriter> loaded = []() -> std::unique_ptr<XlsxWriter> {
        // RTLD_NOW resolves the library's symbols at once, so an unmet dependency shows up as a
        // null handle here and not in the middle of a half-written workbook. RTLD_LOCAL keeps its
        // symbols out of the lookups of libraries loaded later.
        void* library = ::dlopen(TALORA_XLSXWRITER_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            return nullptr;
        }
        auto functions = std::make_unique<XlsxWriter>();
        bool whole = true;
// Looks the function up under its own name and clears whole for good when one is absent. A table
// with a gap is thus not handed out: callers get all the pointers or null.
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

// The zip reader that comes with the writer (the writer's own zip library,
// already loaded with it), to read the workbook back before it takes its name.
struct ZipReader {
#define TALORA_UNZIP_FUNCTIONS(X)                                                                  \
    X(unzOpen64)                                                                                   \
    X(unzClose)                                                                                    \
    X(unzGoToFirstFile)                                                                            \
    X(unzGoToNextFile)                                                                             \
    X(unzGetCurrentFileInfo64)                                                                     \
    X(unzOpenCurrentFile)                                                                          \
    X(unzReadCurrentFile)                                                                          \
    X(unzCloseCurrentFile)
#define TALORA_UNZIP_POINTER(name) decltype(&::name) name = nullptr;
    TALORA_UNZIP_FUNCTIONS(TALORA_UNZIP_POINTER)
#undef TALORA_UNZIP_POINTER
};

const ZipReader* loadZipReader() {
    static const std::unique_ptr<ZipReader> loaded = []() -> std::unique_ptr<ZipReader> {
        void* library = ::dlopen(TALORA_MINIZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            return nullptr;
        }
        auto functions = std::make_unique<ZipReader>();
        bool whole = true;
#define TALORA_UNZIP_BIND(name)                                                                    \
    functions->name = reinterpret_cast<decltype(&::name)>(::dlsym(library, #name));                \
    whole = whole && functions->name != nullptr;
        TALORA_UNZIP_FUNCTIONS(TALORA_UNZIP_BIND)
#undef TALORA_UNZIP_BIND
        return whole ? std::move(functions) : nullptr;
    }();
    return loaded.get();
}

// xlsx->function(...) calls the loaded library; WriteClassWorkbook checks it
// is there before anything is written.
struct LoadedXlsxWriter {
    // Gives a null pointer when the library could not be loaded, so xlsx may be used only once
    // loadXlsxWriter has been seen to return a table.
    const XlsxWriter* operator->() const { return loadXlsxWriter(); }
};
constexpr LoadedXlsxWriter xlsx;

// libxlsxwriter writes its numbers with the C library's printf, which
// follows the locale: a French one would write "12,5" into the XML. The C
// locale is made current on this thread while the workbook is written.
class CNumbersOnThisThread {
public:
    // With a null base, newlocale makes a fresh locale object that belongs to this instance.
    // uselocale changes the calling thread alone, so other threads keep their own number format,
    // and it returns the locale to give back later.
    CNumbersOnThisThread() : c_(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))) {
        if (c_ != static_cast<locale_t>(nullptr)) {
            previous_ = uselocale(c_);
        }
    }
    ~CNumbersOnThisThread() {
        // When newlocale failed nothing was switched, so there is nothing to give back or free.
        if (c_ != static_cast<locale_t>(nullptr)) {
            // The thread must leave the locale before it is freed: freeing one that is still in
            // use is undefined.
            uselocale(previous_);
            freelocale(c_);
        }
    }
    // A copy would restore and free the same locale a second time.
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
    // Stays 0 when the text does not begin with a number, since from_chars then leaves it alone.
    // from_chars reads a point as the decimal sign under any locale, but accepts no leading
    // blanks, hence the loop that steps over them: " 7.50" gives 7.5.
    double value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    while (begin < end && *begin == ' ') {
        ++begin;
    }
    std::from_chars(begin, end, value);
    return value;
}

// For the sheets' Windows-1252 texts: libxlsxwriter expects UTF-8. A text that is UTF-8 already
// must not pass through here, or its accented letters would be converted twice.
std::string utf8(std::string_view ansiText) {
    return ansiToUtf8(ansiText);
}

// The pieces of one workbook being written; every call below checks the
// library's result once at the end (workbook_close reports the first fault).
class Writer {
public:
    Writer(lxw_workbook* wb, std::string folder) : wb_(wb), folder_(std::move(folder)) {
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
        percentDecimals_ = xlsx->workbook_add_format(wb_);
        xlsx->format_set_num_format(percentDecimals_, "0.00%");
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
            failed_ = failed_ || f == nullptr || l == nullptr;
        }
        dateTime_ = xlsx->workbook_add_format(wb_);
        xlsx->format_set_num_format(dateTime_, "dd/mm/yyyy hh:mm:ss");
        for (const lxw_format* f : std::initializer_list<const lxw_format*>{
                 title_, whole_, decimals_, percent_, bold_, boldPercent_, dateTime_}) {
            failed_ = failed_ || f == nullptr;
        }
    }

    lxw_worksheet* sheet(const char* name) {
        lxw_worksheet* ws = xlsx->workbook_add_worksheet(wb_, name);
        if (ws == nullptr) {
            failed_ = true;
        } else {
            sheets_.push_back({ws, 0, -1});
        }
        return ws;
    }
    // The rows each sheet holds, in the order the sheets were added.
    [[nodiscard]] std::vector<long> rowCounts() const {
        std::vector<long> counts;
        for (const auto& s : sheets_) {
            counts.push_back(s.rows);
        }
        return counts;
    }
    // Whether the workbook's folder was found full while the sheets were
    // spooled there (the library does not say why a spool write failed).
    [[nodiscard]] bool sawFullDisk() const { return sawFullDisk_; }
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
        cell(ws, row);
        check(xlsx->worksheet_write_string(ws, row, col, shown.c_str(), format));
    }
    void number(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, double value, lxw_format* format) {
        cell(ws, row);
        check(xlsx->worksheet_write_number(ws, row, col, value, format));
    }
    void blank(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, lxw_format* format) {
        cell(ws, row);
        check(xlsx->worksheet_write_blank(ws, row, col, format));
    }
    // A moment as the sheet writes it ("JJ/MM/AAAA HH:MM:SS"): a date-time
    // cell shown so; any other text stays a text, as written.
    // (A moment is ASCII: the sheet's bytes and their UTF-8 read alike.)
    void moment(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, const std::string& utf8Text) {
        const auto time = parseSheetTime(utf8Text);
        // Spreadsheets count their days from 1900.
        if (!time || time->year < 1900) {
            text(ws, row, col, utf8Text);
            return;
        }
        lxw_datetime value{};
        value.year = time->year;
        value.month = time->month;
        value.day = time->day;
        value.hour = time->hour;
        value.min = time->minute;
        value.sec = time->second;
        cell(ws, row);
        check(xlsx->worksheet_write_datetime(ws, row, col, &value, dateTime_));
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
    lxw_format* percentDecimals_;
    lxw_format* bold_;
    lxw_format* boldPercent_;
    lxw_format* title_;
    std::array<lxw_format*, 3> verdicts_{};
    std::array<lxw_format*, 3> legends_{};
    lxw_format* dateTime_;

private:
    // A cell written at row: a new row is counted, and the folder's free
    // room looked at (the rows go to the spool as they are left).
    void cell(lxw_worksheet* ws, lxw_row_t row) {
        for (auto& s : sheets_) {
            if (s.sheet == ws && s.last != static_cast<long>(row)) {
                s.last = static_cast<long>(row);
                ++s.rows;
                struct statvfs fs {};
                if (::statvfs(folder_.c_str(), &fs) == 0 && fs.f_bavail == 0) {
                    sawFullDisk_ = true;
                }
            }
        }
    }

    struct SheetRows {
        lxw_worksheet* sheet;
        long rows;
        long last;
    };
    lxw_workbook* wb_;
    std::string folder_;
    std::vector<SheetRows> sheets_;
    bool failed_ = false;
    bool sawFullDisk_ = false;
};

// A number cell as its kind writes it: a count whole, a mark as shown to the
// cent, a share as a whole percentage, a figure as shown to the hundredth (a
// percentage as a share, "0.00%"), blank when it has none.
void number(Writer& w, lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, CellKind kind,
            const std::string& text, double key) {
    switch (kind) {
    case CellKind::Count:
        w.number(ws, row, col, key, w.whole_);
        return;
    case CellKind::Mark:
        w.number(ws, row, col, shownNumber(text), w.decimals_);
        return;
    case CellKind::Share:
        w.number(ws, row, col, key, w.percent_);
        return;
    case CellKind::Percent:
    case CellKind::Number:
        if (key == NoValueKey) {
            w.blank(ws, row, col, nullptr);
        } else if (kind == CellKind::Percent) {
            w.number(ws, row, col, shownNumber(figureCsvCell(key)) / 100, w.percentDecimals_);
        } else {
            w.number(ws, row, col, shownNumber(figureCsvCell(key)), w.decimals_);
        }
        return;
    case CellKind::Text:
    case CellKind::Moment:
    case CellKind::Calls:
        w.text(ws, row, col, text);
        return;
    }
}

// A table of the class tools, its titles on the first row (the first of them
// over the rows' own titles, when they have some); the row after it.
lxw_row_t writeTable(Writer& w, lxw_worksheet* ws, lxw_row_t row, const ColumnTable& table,
                     const std::string& corner = {}) {
    const bool across = !corner.empty();
    std::vector<std::string> titles;
    if (across) {
        titles.push_back(corner);
    }
    for (const TableColumn& column : table.columns) {
        titles.push_back(column.title);
    }
    w.titles(ws, row++, titles);
    for (const TableRow& r : table.rows) {
        lxw_col_t col = 0;
        if (across) {
            w.text(ws, row, col++, r.title);
        }
        for (const TableCell& cell : r.cells) {
            number(w, ws, row, col++, cell.kind, cell.text, cell.sortKey);
        }
        ++row;
    }
    return row;
}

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
    std::vector<std::string> titles;
    for (const PupilColumnInfo& info : pupilColumns()) {
        titles.emplace_back(info.title);
    }
    w.check(xlsx->worksheet_autofilter(ws, 0, 0, static_cast<lxw_row_t>(pupils.size()),
                                       static_cast<lxw_col_t>(titles.size() - 1)));
    w.titles(ws, 0, titles);
    lxw_row_t row = 1;
    for (const auto& p : pupils) {
        lxw_col_t col = 0;
        for (const PupilColumnInfo& info : pupilColumns()) {
            const std::string cell = pupilCellText(p, info.column);
            switch (info.kind) {
            case CellKind::Text:
                // No remark leaves its cell empty.
                if (info.column != PupilColumn::Remark || !cell.empty()) {
                    w.text(ws, row, col, cell);
                }
                break;
            case CellKind::Moment:
                w.moment(ws, row, col, cell);
                break;
            case CellKind::Calls: {
                // The help calls as the sheet gives them: a number when it is one.
                const auto first = cell.find_first_not_of(' ');
                const auto last = cell.find_last_not_of(' ');
                const std::string bare =
                    first == std::string::npos ? "" : cell.substr(first, last - first + 1);
                if (!bare.empty() && bare.size() <= 9 &&
                    bare.find_first_not_of("0123456789") == std::string::npos) {
                    w.number(ws, row, col, shownNumber(bare), w.whole_);
                } else {
                    w.text(ws, row, col, cell);
                }
                break;
            }
            default:
                number(w, ws, row, col, info.kind, cell, pupilSortKey(p, info.column));
                break;
            }
            ++col;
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
        w.text(ws, row, 0, std::string(p.answerFile()));
        w.text(ws, row, 1, utf8(p.sheet.pupilName()));
        lxw_col_t col = 2;
        for (const AnswerCell& cell : answerCells(q, p.sheet.answers())) {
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

// An item figure as the other front ends show it, to the hundredth: a
// percentage as a share ("0.00%"), the others as they are. Blank when none.
void figure(Writer& w, lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, std::optional<double> value,
            bool percentage) {
    if (!value) {
        w.blank(ws, row, col, nullptr);
        return;
    }
    const double shown = shownNumber(figureCsvCell(value));
    if (percentage) {
        w.number(ws, row, col, shown / 100, w.percentDecimals_);
    } else {
        w.number(ws, row, col, shown, w.decimals_);
    }
}

void writeQuestions(Writer& w, const ClassWorkbook& content) {
    lxw_worksheet* ws = w.sheet("Questions");
    if (ws == nullptr) {
        return;
    }
    constexpr lxw_col_t FirstFigure = 5 + 2 * ProposalCount;
    constexpr lxw_col_t Warnings = FirstFigure + QuestionFigureCount;
    w.width(ws, 0, 0, 10);
    w.width(ws, 1, 1, 40);
    w.width(ws, 2, 4, 16);
    w.width(ws, 5, FirstFigure - 1, 14);
    w.width(ws, FirstFigure, Warnings - 1, 16);
    w.width(ws, Warnings, Warnings, 60);
    xlsx->worksheet_freeze_panes(ws, 1, 2);
    const auto title = [](QuestionColumn column) {
        return std::string(questionColumn(column).title);
    };
    std::vector<std::string> titles{title(QuestionColumn::Question), "Texte",
                                    title(QuestionColumn::FullyRight),
                                    title(QuestionColumn::UpperLowerGap), "Piège"};
    for (int k = 1; k <= ProposalCount; ++k) {
        titles.push_back("Proposition " + integerText(k) + " correcte");
        titles.push_back("Proposition " + integerText(k) + " cochée");
    }
    for (const QuestionColumnInfo& info : questionColumns()) {
        if (itemFigure(info.column)) {
            titles.emplace_back(info.title);
        }
    }
    titles.push_back("Attention");
    w.titles(ws, 0, titles);
    lxw_row_t row = 1;
    for (const auto& figures : content.analysis.questions) {
        const auto& record =
            content.questionnaire.records[static_cast<std::size_t>(figures.question - 1)];
        w.number(ws, row, 0, figures.question, w.whole_);
        w.text(ws, row, 1, utf8(record.questionText().view()));
        w.number(ws, row, 2, figures.fullyRightShare, w.percent_);
        w.number(ws, row, 3, figures.upperLowerGap, w.decimals_);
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
        for (int i = 0; i < QuestionFigureCount; ++i) {
            const auto which = static_cast<QuestionFigure>(i);
            if (which == QuestionFigure::EffectiveWeight && figures.item.negativeCovariance) {
                w.text(ws, row, col++, figureShownCell(figures.item, which));
                continue;
            }
            figure(w, ws, row, col++, figureValue(figures.item, which), true);
        }
        std::string warnings;
        for (const auto& warning : itemWarnings(figures.item)) {
            warnings += (warnings.empty() ? "" : " ; ") + warning;
        }
        if (!warnings.empty()) {
            w.text(ws, row, col, warnings);
        }
        ++row;
    }
    ++row;
    w.text(ws, row++, 0, "Indices : " + itemMarksBasisText(content.analysis) + ".");
    if (content.analysis.indicative) {
        w.text(ws, row, 0, "Moins de 10 feuilles : ces chiffres sont seulement indicatifs.",
               w.bold_);
    }
}

// The test's figures of the sheets' totals.
lxw_row_t writeTest(Writer& w, lxw_worksheet* ws, lxw_row_t row, const ClassWorkbook& content) {
    row = writeTable(w, ws, row, testFiguresTable(content.analysis), "Test");
    w.text(ws, row++, 0, "Totaux : " + itemMarksBasisText(content.analysis) + ".");
    return row;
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
    row = writeTable(w, ws, row, markFiguresTable(content.results), "Classe");
    ++row;
    row = writeTest(w, ws, row, content);
    ++row;
    row = writeTable(w, ws, row, leftOutTable(content.results));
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
    row = writeTable(w, ws, row, absentTable(*content.roll));
    if (content.roll->absent.empty()) {
        w.text(ws, row++, 0, "aucun");
    }
    ++row;
    row = writeTable(w, ws, row, unknownTable(*content.roll));
    if (content.roll->unknown.empty()) {
        w.text(ws, row++, 0, "aucun");
    }
}

// libxlsxwriter keeps no errno of its own failures: a full disk is told by
// the disk itself, a file-size limit by the process's limits. A workbook
// that reads back short with no error seen lost a write to its spool files
// (beside it): a file-size limit or, failing that, a full disk (the spool
// files are gone by then, and the room they took is free again).
int failureOf(const std::string& folder, int error, bool shortRead) {
    struct statvfs fs {};
    if (error == ENOSPC || (::statvfs(folder.c_str(), &fs) == 0 && fs.f_bavail == 0)) {
        return ENOSPC;
    }
    if (error != 0 && error != EIO) {
        return error;
    }
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        return EFBIG;
    }
    if (shortRead) {
        return ENOSPC;
    }
    return error != 0 ? error : EIO;
}

// The library writes its own lines (in English) on standard error: they are
// sent nowhere while a workbook is written, and the reason is said in French.
class QuietStandardError {
public:
    QuietStandardError() {
        std::fflush(stderr);
        saved_ = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) {
            ::dup2(null, 2);
        }
        if (null >= 0) {
            ::close(null);
        }
    }
    ~QuietStandardError() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            ::dup2(saved_, 2);
            ::close(saved_);
        }
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int saved_ = -1;
};

// An XML part ends with the end tag of the element it opened first.
bool rootClosed(std::string_view xml) {
    std::size_t at = 0;
    while ((at = xml.find('<', at)) != std::string_view::npos && at + 1 < xml.size() &&
           (xml[at + 1] == '?' || xml[at + 1] == '!')) {
        ++at;
    }
    if (at == std::string_view::npos) {
        return false;
    }
    const std::size_t end = xml.find_first_of(" \t\r\n/>", at + 1);
    if (end == std::string_view::npos || end == at + 1) {
        return false;
    }
    const std::string close = "</" + std::string(xml.substr(at + 1, end - at - 1)) + ">";
    const std::size_t last = xml.find_last_not_of(" \t\r\n");
    return last != std::string_view::npos && last + 1 >= close.size() &&
           xml.substr(last + 1 - close.size(), close.size()) == close;
}

std::size_t occurrences(std::string_view text, std::string_view word) {
    std::size_t count = 0;
    for (std::size_t at = text.find(word); at != std::string_view::npos;
         at = text.find(word, at + word.size())) {
        ++count;
    }
    return count;
}

// The workbook read back as a spreadsheet program reads it: every part of
// the size the zip's directory gives, with its checksum right and its root
// element closed, and every sheet with all the rows written to it. The rows
// went to spool files first, whose failed writes the library does not see.
bool readsBackWhole(const std::string& name, const std::vector<long>& rows) {
    const ZipReader* zip = loadZipReader();
    if (zip == nullptr) {
        return false;
    }
    unzFile file = zip->unzOpen64(name.c_str());
    if (file == nullptr) {
        return false;
    }
    std::size_t sheets = 0;
    std::vector<char> buffer(1 << 16);
    bool whole = zip->unzGoToFirstFile(file) == UNZ_OK;
    while (whole) {
        unz_file_info64 info{};
        std::array<char, 512> entry{};
        if (zip->unzGetCurrentFileInfo64(file, &info, entry.data(), entry.size() - 1, nullptr, 0,
                                         nullptr, 0) != UNZ_OK ||
            zip->unzOpenCurrentFile(file) != UNZ_OK) {
            whole = false;
            break;
        }
        std::string content;
        for (;;) {
            const int n =
                zip->unzReadCurrentFile(file, buffer.data(), static_cast<unsigned>(buffer.size()));
            if (n <= 0) {
                whole = n == 0;
                break;
            }
            content.append(buffer.data(), static_cast<std::size_t>(n));
        }
        // Closing the part checks its checksum.
        whole = zip->unzCloseCurrentFile(file) == UNZ_OK && whole &&
                content.size() == info.uncompressed_size;
        const std::string_view part(entry.data());
        if (whole && (part.ends_with(".xml") || part.ends_with(".rels"))) {
            whole = rootClosed(content);
        }
        constexpr std::string_view SheetPart = "xl/worksheets/sheet";
        if (whole && part.starts_with(SheetPart) && part.ends_with(".xml")) {
            const auto number = parseInteger<std::size_t>(
                part.substr(SheetPart.size(), part.size() - SheetPart.size() - 4));
            whole =
                number && number.value >= 1 && number.value <= rows.size() &&
                occurrences(content, "<row ") == static_cast<std::size_t>(rows[number.value - 1]);
            ++sheets;
        }
        if (!whole) {
            break;
        }
        const int next = zip->unzGoToNextFile(file);
        if (next == UNZ_END_OF_LIST_OF_FILE) {
            break;
        }
        whole = next == UNZ_OK;
    }
    zip->unzClose(file);
    return whole && sheets == rows.size();
}

// The library's spool files (it names them itself, and unlinks each just
// after making it) go in a hidden folder of the export's own beside the
// workbook, ".talovue-spool-PID-XXXXXX": removed when the export ends, and
// by the next export in that folder when a kill left it behind.
class SpoolFolder {
public:
    explicit SpoolFolder(const std::string& folder) {
        removeStale(folder);
        std::string name = folder + "/" + std::string(Prefix) + integerText(::getpid()) + "-XXXXXX";
        if (::mkdtemp(name.data()) != nullptr) {
            path_ = std::move(name);
        }
    }
    ~SpoolFolder() {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    SpoolFolder(const SpoolFolder&) = delete;
    SpoolFolder& operator=(const SpoolFolder&) = delete;

    [[nodiscard]] bool ok() const { return !path_.empty(); }
    [[nodiscard]] const std::string& path() const { return path_; }

private:
    static constexpr std::string_view Prefix = ".talovue-spool-";

    // The spool folders of exports that no longer run.
    static void removeStale(const std::string& folder) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(Prefix, 0) != 0 || !entry.is_directory(error) ||
                entry.is_symlink(error)) {
                continue;
            }
            const std::string_view rest = std::string_view(name).substr(Prefix.size());
            const auto pid = parseInteger<long>(rest.substr(0, rest.find('-')));
            if (pid && pid.value > 0 && ::kill(static_cast<pid_t>(pid.value), 0) != 0 &&
                errno == ESRCH) {
                std::filesystem::remove_all(entry.path(), error);
            }
        }
    }

    std::string path_;
};

} // namespace

std::optional<std::string> WriteClassWorkbook(const std::string& path,
                                              const ClassWorkbook& content) {
    // A file-size limit is an ordinary write failure, not the program's end.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::filesystem::path target(path);
    const std::string folder =
        target.parent_path().empty() ? std::string(".") : target.parent_path().string();
    const std::string shown = "Le classeur « " + path + " » n'a pas pu être enregistré : ";
    auto failed = [&](int error, bool shortRead = false) {
        return shown + fileFailureReason(failureOf(folder, error, shortRead)) + ".";
    };

    // A library that cannot be mapped for want of memory is no missing one.
    const auto unloaded = [&](const char* library) {
        const char* why = ::dlerror();
        if (why != nullptr && (std::strstr(why, "allocate memory") != nullptr ||
                               std::strstr(why, "failed to map") != nullptr)) {
            return failed(ENOMEM);
        }
        return shown + "la bibliothèque " + library + " est introuvable ou incomplète.";
    };
    if (loadXlsxWriter() == nullptr) {
        return unloaded("libxlsxwriter");
    }
    if (loadZipReader() == nullptr) {
        return unloaded("libminizip");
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
    // The library writes by name: the pending file's own descriptor's. Its
    // spool files go beside the workbook, so that a full disk there is the
    // workbook's own, found by the read-back below; in a hidden folder of
    // their own, which a kill cannot leave behind for long.
    const std::string writeName = "/proc/self/fd/" + integerText(pending->fd());
    const SpoolFolder spool(folder);
    if (!spool.ok()) {
        const int e = errno;
        pending->discard();
        return failed(e);
    }
    std::string spoolFolder = spool.path();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = spoolFolder.data();
    bool sawFullDisk = false;
    std::vector<long> rows;
    lxw_error closed = LXW_NO_ERROR;
    int closeError = 0;
    bool written = false;
    {
        const QuietStandardError quiet;
        errno = 0;
        lxw_workbook* wb = xlsx->workbook_new_opt(writeName.c_str(), &options);
        if (wb == nullptr) {
            const int e = errno;
            pending->discard();
            return failed(e);
        }
        // The library's workbook is closed (and freed) on every way out.
        struct Closer {
            lxw_workbook* wb;
            ~Closer() {
                if (wb != nullptr) {
                    xlsx->workbook_close(wb);
                }
            }
        } closer{wb};
        Writer w(wb, folder);
        writePupils(w, content);
        writeAnswers(w, content);
        writeQuestions(w, content);
        writeClass(w, content);
        errno = 0;
        closer.wb = nullptr;
        closed = xlsx->workbook_close(wb);
        closeError = errno;
        sawFullDisk = w.sawFullDisk();
        rows = w.rowCounts();
        written = closed == LXW_NO_ERROR && !w.failed();
    }
    if (!written) {
        pending->discard();
        return failed(sawFullDisk ? ENOSPC : closeError);
    }
    if (!readsBackWhole(writeName, rows)) {
        pending->discard();
        return failed(sawFullDisk ? ENOSPC : 0, true);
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
