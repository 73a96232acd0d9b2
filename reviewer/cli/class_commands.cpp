/*
 * Runs the commands over a whole class: the marks summary, the answers table, the questions'
 * statistics and the workbook export. Each one gathers the pupils' sheets into a ReviewState and a
 * ClassResults, computes its figures from them, then writes its tables as CSV or as aligned text
 * through the same write functions. The public run functions wrap this work in withinMemory, which
 * holds the printed text back until the command has ended. A failure while gathering is shown at
 * that point, so the callers just return the failed status.
 */
#include "class_commands.h"

#include "ansi.h"
#include "class_answers.h"
#include "class_list.h"
#include "class_results.h"
#include "class_tables.h"
#include "class_workbook.h"
#include "marking/marks.h"
#include "marking/messages.h"
#include "numbers.h"
#include "pupil_table.h"
#include "question_table.h"
#include "review_commands.h"
#include "terminal_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <vector>

namespace talora {
namespace {

// Kept as a plain character array so that it can still be printed when no memory is left to build
// a string.
constexpr const char* ClassTooLargeText =
    "La classe est trop grande pour la mémoire disponible : la commande est abandonnée et rien "
    "n'a été écrit.";

using Row = std::vector<std::string>;

// Counts the bytes that do not continue a UTF-8 sequence, which gives one column a code point: "é"
// is two bytes and counts 1.
std::size_t displayWidth(const std::string& utf8) {
    std::size_t width = 0;
    for (unsigned char c : utf8) {
        width += (c & 0xC0) != 0x80;
    }
    return width;
}

std::string decimal(double value, int digits = 3) {
    return fixedText(value, digits);
}

// A table's rows, each made when it is written: at(i, scratch) gives row i,
// made in scratch or kept elsewhere. A class of many sheets keeps its
// results, never its cells as texts.
struct Rows {
    std::size_t count = 0;
    // The reference may point into `scratch`, so it holds until the next call with the same
    // scratch row and no longer.
    std::function<const Row&(std::size_t, Row&)> at;
};

// The rows are borrowed, not copied: the vector must outlive the result. The lambda's return type
// is spelled out because a deduced one would copy the row and leave the caller a reference to a
// dead temporary.
Rows rowsOf(const std::vector<Row>& rows) {
    return {rows.size(), [&rows](std::size_t i, Row&) -> const Row& { return rows[i]; }};
}

void writeCsv(std::ostream& out, const Row& header, const Rows& rows,
              const std::vector<bool>& textColumns) {
    std::string text;
    // One buffer serves every line, so its memory is reused. A column past the end of
    // `textColumns` counts as not text, which lets a caller pass an empty list when no column
    // needs the guard.
    auto line = [&](const Row& row, bool allText) {
        text.clear();
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i != 0) {
                text += ',';
            }
            text += csvField(row[i], allText || (i < textColumns.size() && textColumns[i]));
        }
        // CSV lines end in CR LF whatever the platform; separate() writes the same ending between
        // tables.
        text += "\r\n";
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    };
    line(header, true);
    Row scratch;
    for (std::size_t r = 0; r < rows.count; ++r) {
        line(rows.at(r, scratch), false);
    }
}

void writeCsv(std::ostream& out, const Row& header, const std::vector<Row>& rows,
              const std::vector<bool>& textColumns) {
    writeCsv(out, header, rowsOf(rows), textColumns);
}

// Printable ASCII comes out of terminalText as it went in, one column a byte.
bool plainAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0x20 && b < 0x7F;
    });
}

// A cell as the terminal gets it: most are plain and kept as they are; the
// others are escaped into `escaped`.
struct Cell {
    // A view into the raw cell or into the caller's escaped copy: it owns nothing and must be used
    // before either one changes.
    std::string_view text;
    std::size_t width;
};

// `escaped` is overwritten only when the cell needs escaping. The width is measured after the
// escaping, since that is the text the terminal shows.
Cell terminalCell(const std::string& raw, std::string& escaped) {
    if (plainAscii(raw)) {
        return {raw, raw.size()};
    }
    escaped = terminalText(raw);
    return {escaped, displayWidth(escaped)};
}

// Columns padded to their widest cell; numbers right-aligned. The rows are
// made twice: once for the widths, once to be written.
void writeTable(std::ostream& out, const Row& header, const Rows& unsafeRows,
                const std::vector<bool>& textColumns) {
    std::vector<std::size_t> widths(header.size());
    for (std::size_t i = 0; i < header.size(); ++i) {
        widths[i] = displayWidth(header[i]);
    }
    Row scratch;
    std::string escaped;
    // First pass, for the widths alone: no cell text is kept, so one `escaped` string serves them
    // all.
    for (std::size_t r = 0; r < unsafeRows.count; ++r) {
        const Row& row = unsafeRows.at(r, scratch);
        for (std::size_t i = 0; i < row.size() && i < widths.size(); ++i) {
            widths[i] = std::max(widths[i], terminalCell(row[i], escaped).width);
        }
    }
    std::string text;
    std::vector<std::string> escapedCells;
    auto line = [&](const Row& row, bool raw) {
        text.clear();
        // The list grows and is not cut back, so the strings' memory serves again from row to row.
        escapedCells.resize(std::max(escapedCells.size(), row.size()));
        for (std::size_t i = 0; i < row.size(); ++i) {
            const Cell cell =
                raw ? Cell{row[i], displayWidth(row[i])} : terminalCell(row[i], escapedCells[i]);
            // The subtraction is unsigned and must not go below zero. It holds because the first
            // pass measured each cell in the same way, and because a row may be shorter than the
            // header but not longer.
            const std::size_t pad = widths[i] - cell.width;
            const bool left = i < textColumns.size() && textColumns[i];
            if (i != 0) {
                text.append(2, ' ');
            }
            // Blanks go before a number and after a text: in a column of width 5, "12" gets three
            // blanks in front.
            if (!left) {
                text.append(pad, ' ');
            }
            text.append(cell.text);
            if (left) {
                text.append(pad, ' ');
            }
        }
        // Cuts the padding after the last cell. On a line of blanks alone find_last_not_of gives
        // npos, and npos + 1 wraps to 0, so the whole line is erased.
        text.erase(text.find_last_not_of(' ') + 1);
        text += '\n';
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    };
    line(header, true);
    // Second pass: `at` must give the same cells as in the first, or the widths no longer fit
    // them.
    for (std::size_t r = 0; r < unsafeRows.count; ++r) {
        line(unsafeRows.at(r, scratch), false);
    }
}

void writeTable(std::ostream& out, const Row& header, const std::vector<Row>& unsafeRows,
                const std::vector<bool>& textColumns) {
    writeTable(out, header, rowsOf(unsafeRows), textColumns);
}

// `textColumns` has a use in each format: in CSV it picks the cells guarded against being read as
// formulas, in the text table those aligned on the left.
void write(std::ostream& out, TableFormat format, const Row& header, const Rows& rows,
           const std::vector<bool>& textColumns) {
    if (format == TableFormat::Csv) {
        writeCsv(out, header, rows, textColumns);
    } else {
        writeTable(out, header, rows, textColumns);
    }
}

void write(std::ostream& out, TableFormat format, const Row& header, const std::vector<Row>& rows,
           const std::vector<bool>& textColumns) {
    write(out, format, header, rowsOf(rows), textColumns);
}

// A column's name as the CSV tables write it: in lower case ("Note du barème"
// as "note du barème").
std::string csvTitle(std::string_view name) {
    std::string title(name);
    if (!title.empty() && title[0] >= 'A' && title[0] <= 'Z') {
        title[0] = static_cast<char>(title[0] - 'A' + 'a');
    } else if (title.starts_with("É")) {
        // "É" takes two bytes in UTF-8, so it is matched and replaced as a string. Just the first
        // letter changes, and a title that starts with anything else is kept as it is.
        title.replace(0, std::string_view("É").size(), "é");
    }
    return title;
}

// One of the class tools' tables: its titles (in lower case in CSV), the
// first of them over the rows' own titles when it has some, then its cells.
void write(std::ostream& out, TableFormat format, const ColumnTable& table,
           std::string_view corner = {}) {
    const bool csv = format == TableFormat::Csv;
    const auto title = [csv](std::string_view name) {
        return csv ? csvTitle(name) : std::string(name);
    };
    // With a corner, the rows' titles become a first text column: the header, the text flags and
    // each row must all gain that one entry, or the cells would slip under the wrong titles.
    const bool across = !corner.empty();
    Row header;
    std::vector<bool> text;
    if (across) {
        header.push_back(title(corner));
        text.push_back(true);
    }
    for (const TableColumn& column : table.columns) {
        header.push_back(title(column.title));
        text.push_back(isTextKind(column.kind));
    }
    std::vector<Row> rows;
    rows.reserve(table.rows.size());
    for (const TableRow& r : table.rows) {
        Row& row = rows.emplace_back();
        if (across) {
            row.push_back(title(r.title));
        }
        for (const TableCell& cell : r.cells) {
            row.push_back(cell.text);
        }
    }
    write(out, format, header, rows, text);
}

void separate(std::ostream& out, TableFormat format) {
    out << (format == TableFormat::Csv ? "\r\n" : "\n");
}

// Fills `state` along with the results it returns, and callers read the questionnaire from it
// afterwards. When the path cannot be made absolute, it is used as it was given.
std::optional<ClassResults> collect(const std::string& questionnaire, ReviewState& state,
                                    const ReviewContext& context) {
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(questionnaire, ec);
    return CollectClassResults(state, context, ec ? questionnaire : absolute.string());
}

// The class's sheets with its roll, for the commands that take a class list;
// nullopt when either failed (the failure already shown).
struct ClassRun {
    // Held by pointer so that the state keeps its address when the ClassRun is moved: a reference
    // into it stays good.
    std::unique_ptr<ReviewState> state;
    ClassResults results;
    // Empty without being a failure: the commands then leave out the roll's tables.
    std::optional<ClassRoll> roll;
};

std::optional<ClassRun> collectWithRoll(const std::string& questionnaire,
                                        const std::string& classList,
                                        const ReviewContext& context) {
    auto state = std::make_unique<ReviewState>();
    auto results = collect(questionnaire, *state, context);
    if (!results) {
        return std::nullopt;
    }
    // The sheets must be gathered first: the roll is called against their results, and the
    // questionnaire's path is read from the state that collect() filled.
    RollCall roll = CallClassRoll(classList, state->questionnaire.path.view(), *results, context);
    if (roll.failed) {
        return std::nullopt;
    }
    return ClassRun{std::move(state), std::move(*results), std::move(roll.roll)};
}

void writeRoll(std::ostream& out, TableFormat format, const ClassRoll& roll) {
    separate(out, format);
    write(out, format, absentTable(roll));
    separate(out, format);
    write(out, format, unknownTable(roll));
}

} // namespace

std::string csvField(const std::string& utf8, bool isText) {
    std::string value = utf8;
    // A spreadsheet may run a cell that starts with one of these characters as a formula; the
    // apostrophe makes it text, so "=1+1" becomes "'=1+1". Cells not marked as text are left
    // alone, which keeps the sign of a negative number. The apostrophe goes in before the quoting
    // below and so ends up inside the quotes.
    if (isText && !value.empty() && std::string("=+-@\t\r").find(value[0]) != std::string::npos) {
        value.insert(value.begin(), '\'');
    }
    // Any control byte sends the field inside quotes, where every byte is
    // kept but NUL, which many readers take for the end: it is written \x00.
    bool quote = false;
    for (const char c : value) {
        const auto b = static_cast<unsigned char>(c);
        // The semicolon counts too, because some spreadsheets split columns on it, those set to
        // French among them.
        quote = quote || b < 0x20 || b == 0x7F || c == ',' || c == '"' || c == ';';
    }
    if (!quote) {
        return value;
    }
    std::string quoted = "\"";
    for (char c : value) {
        if (c == '\0') {
            quoted += "\\x00";
            continue;
        }
        quoted += c;
        // A quote inside a quoted field is doubled: a"b is written "a""b".
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

namespace {

// Writes the pupils' table, the sheets left out, the class's figures and, when there is a roll,
// its two tables, with an empty line between them. Nothing is written before the gathering has
// succeeded.
int summaryOf(const std::string& questionnaire, TableFormat format, const ReviewContext& context,
              std::ostream& out, const std::string& classList) {
    const auto run = collectWithRoll(questionnaire, classList, context);
    if (!run) {
        return exitstatus::Failed;
    }
    const ClassResults& results = run->results;
    const bool csv = format == TableFormat::Csv;
    const auto title = [csv](std::string_view name) {
        return csv ? csvTitle(name) : Row::value_type(name);
    };
    // A sheet whose answers line stops early, or a pupil who handed in more
    // than once, is flagged on its own row: the CSV always has the column,
    // the text table when a sheet needs it.
    const bool remarks =
        csv || std::any_of(results.pupils.begin(), results.pupils.end(),
                           [](const PupilResult& p) { return !pupilRemarks(p).empty(); });
    // The header, the text flags and the cells are all made from this one list, so leaving out the
    // remarks here drops them from the three together.
    std::vector<PupilColumnInfo> columns;
    for (const PupilColumnInfo& info : pupilColumns()) {
        if (info.column != PupilColumn::Remark || remarks) {
            columns.push_back(info);
        }
    }
    // The class's figures first: their lists of marks are gone before the
    // output of the table grows.
    const ColumnTable figures = markFiguresTable(results);
    Row header;
    std::vector<bool> text;
    for (const PupilColumnInfo& info : columns) {
        header.push_back(title(info.title));
        text.push_back(isTextKind(info.kind));
    }
    // Rows are made on demand from the results. The lambda borrows `results` and `columns`, which
    // outlive the write below, and resizing the scratch row keeps its strings for the next pupil.
    const Rows rows{results.pupils.size(), [&](std::size_t i, Row& row) -> const Row& {
                        row.resize(columns.size());
                        for (std::size_t c = 0; c < columns.size(); ++c) {
                            row[c] = pupilCellText(results.pupils[i], columns[c].column);
                        }
                        return row;
                    }};
    write(out, format, header, rows, text);

    separate(out, format);
    write(out, format, leftOutTable(results));

    separate(out, format);
    write(out, format, figures, "Classe");
    if (run->roll) {
        writeRoll(out, format, *run->roll);
    }
    return exitstatus::Ok;
}

// What a command prints, gathered in blocks that stay where they are: the
// text is never copied whole while it grows.
class GatheredText final : public std::streambuf {
public:
    // A new block is begun only when the last one is full, so each block but the last counts
    // whole. With 2.5 MiB gathered, two blocks go out at 1048576 bytes and the third at 524288.
    // With no block the loop does not run and nothing is written.
    void writeTo(std::ostream& out) const {
        for (std::size_t b = 0; b < blocks_.size(); ++b) {
            const std::size_t size = b + 1 < blocks_.size() ? BlockBytes : used();
            out.write(blocks_[b].get(), static_cast<std::streamsize>(size));
        }
    }

protected:
    int_type overflow(int_type c) override {
        // A call with no character to store begins no block, which keeps writeTo's count true.
        if (traits_type::eq_int_type(c, traits_type::eof())) {
            return traits_type::not_eof(c);
        }
        // The bytes are left uninitialised, which spares clearing a megabyte about to be written
        // over. An allocation that fails here throws into the stream using this buffer, which
        // marks itself bad.
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(BlockBytes));
        char* block = blocks_.back().get();
        setp(block, block + BlockBytes);
        *pptr() = traits_type::to_char_type(c);
        // The character that found no room is the first of the new block, so the write position
        // must step past it.
        pbump(1);
        return c;
    }

private:
    static constexpr std::size_t BlockBytes = 1 << 20;
    [[nodiscard]] std::size_t used() const { return static_cast<std::size_t>(pptr() - pbase()); }

    std::vector<std::unique_ptr<char[]>> blocks_;
};

// A class too large for the memory at hand ends the command with a French
// message, not a crash. What the command prints goes out only once it is
// whole, so that nothing half-written is left; a workbook is written under a
// temporary name that goes with the failure.
template <class Command>
int withinMemory(const ReviewContext& context, std::ostream& out, Command command) {
    try {
        GatheredText gathered;
        std::ostream buffered(&gathered);
        // A stream that cannot grow would only note it in its state and
        // keep what it has: memory running out there is said as anywhere.
        buffered.exceptions(std::ios::badbit);
        // With badbit in the exception mask, the bad_alloc thrown while the buffer grows is thrown
        // on from the stream and reaches the handler below.
        const int status = command(buffered);
        // The mask covers badbit alone: a stream left with failbit throws nothing and is caught
        // here, before incomplete text can go out.
        if (!buffered) {
            throw std::bad_alloc();
        }
        // The text goes out whatever the status; the commands here return Failed before they have
        // written anything.
        gathered.writeTo(out);
        return status;
    } catch (const std::bad_alloc&) {
        // By now the gathered text and the command's own results have been destroyed, which gives
        // memory back for building the notice.
        try {
            ShowErrorBox(context, ClassTooLargeText);
        } catch (const std::bad_alloc&) {
            // Showing the box ran out of memory as well: these calls take constant texts and build
            // no string.
            std::fputs("Erreur: ", stderr);
            std::fputs(ClassTooLargeText, stderr);
            std::fputs("\n", stderr);
        }
        return exitstatus::Failed;
    }
}

int answersOf(const std::string& questionnaire, TableFormat format, const ReviewContext& context,
              std::ostream& out, const std::string& classList) {
    const auto run = collectWithRoll(questionnaire, classList, context);
    if (!run) {
        return exitstatus::Failed;
    }
    const ReviewState& state = *run->state;
    const ClassResults& results = run->results;
    const Questionnaire& q = state.questionnaire;
    const ItemAnalysis analysis = AnalyseItems(q, results);
    const bool csv = format == TableFormat::Csv;
    Row header{csv ? "fichier" : "Fichier", csv ? "élève" : "Élève"};
    for (int i = 1; i <= q.count; ++i) {
        header.push_back((csv ? "q" : "Q") + integerText(i));
    }
    std::vector<Row> rows;
    for (const auto& p : results.pupils) {
        Row row{std::string(p.answerFile()), ansiToUtf8(p.sheet.pupilName())};
        // CSV gets the ticks alone. The text table adds the verdict, so a right answer "2" reads
        // "2 ✓", and a cell with no tick shows the mark by itself.
        for (const AnswerCell& cell : answerCells(q, p.sheet.answers())) {
            if (csv) {
                row.push_back(cell.ticked);
                continue;
            }
            const char* mark = cell.verdict == AnswerVerdict::AllRight    ? "✓"
                               : cell.verdict == AnswerVerdict::SomeWrong ? "✗"
                                                                          : "·";
            row.push_back(cell.ticked.empty() ? mark : cell.ticked + " " + mark);
        }
        rows.push_back(std::move(row));
    }
    // The closing row holds the class's shares; its empty second cell stands under the names, so
    // that the first share falls under question 1.
    Row shares{csv ? "entièrement juste" : "Entièrement juste", ""};
    for (const auto& figures : analysis.questions) {
        shares.push_back(csv ? decimal(figures.fullyRightShare)
                             : percentCell(figures.fullyRightShare));
    }
    rows.push_back(std::move(shares));
    // The file and the name are texts (guarded in CSV); the ticks and shares
    // hold only digits, blanks and marks.
    write(out, format, header, rows, {true, true});
    if (run->roll) {
        writeRoll(out, format, *run->roll);
    }
    return exitstatus::Ok;
}

int exportOf(const std::string& questionnaire, const std::string& output,
             const ReviewContext& context, const std::string& classList) {
    const auto run = collectWithRoll(questionnaire, classList, context);
    if (!run) {
        return exitstatus::Failed;
    }
    const ReviewState& state = *run->state;
    const ClassResults& results = run->results;
    const ItemAnalysis analysis = AnalyseItems(state.questionnaire, results);
    // The workbook takes the roll as a pointer, null when there is none. It points into `run`,
    // which lives until the file is written.
    const ClassWorkbook workbook{state.questionnaire, results, analysis,
                                 run->roll ? &*run->roll : nullptr};
    // A value here is the error's text, so an empty result means that the workbook was written.
    if (const auto error = WriteClassWorkbook(output, workbook)) {
        ShowErrorBox(context, *error);
        return exitstatus::Failed;
    }
    return exitstatus::Ok;
}

int statsOf(const std::string& questionnaire, TableFormat format, const ReviewContext& context,
            std::ostream& out) {
    auto state = std::make_unique<ReviewState>();
    const auto results = collect(questionnaire, *state, context);
    if (!results) {
        return exitstatus::Failed;
    }
    const ItemAnalysis analysis = AnalyseItems(state->questionnaire, *results);
    const bool csv = format == TableFormat::Csv;
    // The sheets whose answers line stops early: their figures count the
    // missing questions as not ticked.
    std::vector<Row> incomplete;
    for (const auto& p : results->pupils) {
        // Zero means that the answers line does not stop early.
        if (p.incompleteFrom != 0) {
            incomplete.push_back(
                {std::string(p.answerFile()), incompleteAnswersText(p.incompleteFrom)});
        }
    }
    if (csv) {
        // The questions table's columns, with the trap and every proposal's
        // key and share after the upper-lower gap.
        Row header;
        // The header here and the rows below walk the same columns and add their extra cells after
        // the same one, 1 + 2 × ProposalCount of them. A change to one loop must be made in the
        // other, or the titles no longer match the cells.
        for (const QuestionColumnInfo& info : questionColumns()) {
            header.emplace_back(info.csvName);
            if (info.column == QuestionColumn::UpperLowerGap) {
                header.emplace_back("piège");
                for (int k = 1; k <= ProposalCount; ++k) {
                    header.push_back("proposition " + integerText(k) + " correcte");
                    header.push_back("proposition " + integerText(k) + " cochée");
                }
            }
        }
        std::vector<Row> rows;
        for (const auto& q : analysis.questions) {
            Row& row = rows.emplace_back();
            for (const QuestionColumnInfo& info : questionColumns()) {
                row.push_back(questionCsvCell(q, info.column));
                if (info.column == QuestionColumn::UpperLowerGap) {
                    row.emplace_back(q.misleading ? "oui" : "non");
                    for (const auto& p : q.proposals) {
                        row.emplace_back(p.correct ? "oui" : "non");
                        row.push_back(decimal(p.tickedShare));
                    }
                }
            }
        }
        // No column is marked as text, so a negative figure keeps its sign and gets no apostrophe.
        writeCsv(out, header, rows, {});
        separate(out, format);
        std::vector<Row> test;
        // The cast relies on the figures being numbered from 0 without a gap.
        for (int i = 0; i < TestFigureCount; ++i) {
            const auto figure = static_cast<TestFigure>(i);
            test.push_back(
                {figureText(figure).csvName, figureCsvCell(figureValue(analysis.test, figure))});
        }
        writeCsv(out, {"mesure", "valeur"}, test, {true});
        if (!incomplete.empty()) {
            separate(out, format);
            writeCsv(out, {"fichier", "remarque"}, incomplete, {true, true});
        }
        return exitstatus::Ok;
    }
    out << "Feuilles : " << integerText(analysis.sheets) << '\n';
    if (analysis.indicative) {
        out << "Moins de 10 feuilles : ces chiffres sont seulement indicatifs.\n";
    }
    out << "Indices des questions et du test : " << itemMarksBasisText(analysis) << ".\n";
    for (const auto& sheet : incomplete) {
        out << "À vérifier à la main : " << terminalText(sheet[0]) << " : " << sheet[1] << '\n';
    }
    const auto named = [&](QuestionFigure figure, const ItemFigures& item) {
        return csvTitle(figureText(figure).name) + " : " + figureShownCell(item, figure);
    };
    for (const auto& q : analysis.questions) {
        // Questions are numbered from 1 and records from 0: question 3 is records[2].
        const auto& record = state->questionnaire.records[static_cast<std::size_t>(q.question - 1)];
        out << '\n'
            << "Question " << integerText(q.question) << " : "
            << terminalText(ansiToUtf8(record.questionText().view())) << '\n'
            << "  entièrement juste : " << percentCell(q.fullyRightShare) << "   "
            << csvTitle(upperLowerGapText().name) << " : " << gapCell(q.upperLowerGap) << '\n'
            << "  " << named(QuestionFigure::Facility, q.item) << "   "
            << named(QuestionFigure::StandardDeviation, q.item) << "   "
            << named(QuestionFigure::IntendedWeight, q.item) << "   "
            << named(QuestionFigure::EffectiveWeight, q.item) << '\n'
            << "  " << named(QuestionFigure::DiscriminationIndex, q.item) << "   "
            << named(QuestionFigure::DiscriminativeEfficiency, q.item) << '\n';
        for (const auto& warning : itemWarnings(q.item)) {
            out << "  attention : " << warning << '\n';
        }
        if (q.misleading) {
            out << "  attention : une proposition fausse a été cochée plus souvent que toute "
                   "proposition juste\n";
        }
        std::vector<Row> rows;
        for (int k = 1; k <= ProposalCount; ++k) {
            const auto& p = q.proposals[static_cast<std::size_t>(k - 1)];
            const auto text = record.proposalText(k);
            // A proposal is passed over when it is blank, not a right one and ticked by nobody. A
            // blank one that a pupil ticked still gets its row, so the tick is not lost from view.
            if (text.empty() && !p.correct && p.tickedShare == 0) {
                continue;
            }
            rows.push_back({"  " + integerText(k), p.correct ? "juste" : "fausse",
                            percentCell(p.tickedShare), ansiToUtf8(text.view())});
        }
        // The first title carries the same two blanks as the cells, which sets the table in under
        // its question. The share is the one column aligned on the right.
        writeTable(out, {"  N°", "Solution", "Cochée", "Proposition"}, rows,
                   {true, true, false, true});
    }
    out << "\nTest\n";
    write(out, format, testFiguresTable(analysis), "Mesure");
    return exitstatus::Ok;
}

} // namespace

int runSummary(const std::string& questionnaire, TableFormat format, const ReviewContext& context,
               std::ostream& out, std::ostream&, const std::string& classList) {
    // The lambda may capture by reference because withinMemory runs it before returning.
    return withinMemory(context, out, [&](std::ostream& buffered) {
        return summaryOf(questionnaire, format, context, buffered, classList);
    });
}

int runAnswers(const std::string& questionnaire, TableFormat format, const ReviewContext& context,
               std::ostream& out, std::ostream&, const std::string& classList) {
    return withinMemory(context, out, [&](std::ostream& buffered) {
        return answersOf(questionnaire, format, context, buffered, classList);
    });
}

int runExport(const std::string& questionnaire, const std::string& output,
              const ReviewContext& context, std::ostream& err, const std::string& classList) {
    // The command ignores the stream it is given, so nothing is gathered for `err`: the workbook
    // is the output, and failures are shown through the context.
    return withinMemory(context, err, [&](std::ostream&) {
        return exportOf(questionnaire, output, context, classList);
    });
}

int runStats(const std::string& questionnaire, TableFormat format, const ReviewContext& context,
             std::ostream& out, std::ostream&) {
    return withinMemory(context, out, [&](std::ostream& buffered) {
        return statsOf(questionnaire, format, context, buffered);
    });
}

} // namespace talora
