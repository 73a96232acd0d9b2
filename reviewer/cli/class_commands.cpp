#include "class_commands.h"

#include "ansi.h"
#include "class_answers.h"
#include "class_list.h"
#include "class_results.h"
#include "class_workbook.h"
#include "marking/marks.h"
#include "marking/messages.h"
#include "numbers.h"
#include "pupil_table.h"
#include "review_commands.h"
#include "terminal_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <new>
#include <sstream>
#include <vector>

namespace talora {
namespace {

constexpr const char* ClassTooLargeText =
    "La classe est trop grande pour la mémoire disponible : la commande est abandonnée et rien "
    "n'a été écrit.";

using Row = std::vector<std::string>;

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

void writeCsv(std::ostream& out, const Row& header, const std::vector<Row>& rows,
              const std::vector<bool>& textColumns) {
    auto line = [&](const Row& row, bool allText) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            out << (i ? "," : "")
                << csvField(row[i], allText || (i < textColumns.size() && textColumns[i]));
        }
        out << "\r\n";
    };
    line(header, true);
    for (const auto& row : rows) {
        line(row, false);
    }
}

// Printable ASCII comes out of terminalText as it went in, one column a byte.
bool plainAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0x20 && b < 0x7F;
    });
}

// Columns padded to their widest cell; numbers right-aligned.
void writeTable(std::ostream& out, const Row& header, const std::vector<Row>& unsafeRows,
                const std::vector<bool>& textColumns) {
    // The cells as the terminal gets them: most are plain and kept where they
    // are; the others are escaped once into a store that does not move.
    struct Cell {
        std::string_view text;
        std::size_t width;
    };
    std::deque<std::string> escaped;
    auto cell = [&](const std::string& raw) {
        if (plainAscii(raw)) {
            return Cell{raw, raw.size()};
        }
        const std::string& safe = escaped.emplace_back(terminalText(raw));
        return Cell{safe, displayWidth(safe)};
    };
    std::vector<Cell> cells;
    std::size_t cellCount = 0;
    for (const auto& row : unsafeRows) {
        cellCount += row.size();
    }
    cells.reserve(cellCount);
    for (const auto& row : unsafeRows) {
        for (const auto& raw : row) {
            cells.push_back(cell(raw));
        }
    }
    std::vector<std::size_t> widths(header.size());
    for (std::size_t i = 0; i < header.size(); ++i) {
        widths[i] = displayWidth(header[i]);
    }
    {
        std::size_t at = 0;
        for (const auto& row : unsafeRows) {
            for (std::size_t i = 0; i < row.size(); ++i, ++at) {
                if (i < widths.size()) {
                    widths[i] = std::max(widths[i], cells[at].width);
                }
            }
        }
    }
    std::string text;
    auto line = [&](const Cell* row, std::size_t count) {
        text.clear();
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t pad = widths[i] - row[i].width;
            const bool left = i < textColumns.size() && textColumns[i];
            if (i != 0) {
                text.append(2, ' ');
            }
            if (!left) {
                text.append(pad, ' ');
            }
            text.append(row[i].text);
            if (left) {
                text.append(pad, ' ');
            }
        }
        text.erase(text.find_last_not_of(' ') + 1);
        text += '\n';
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    };
    std::vector<Cell> headerCells;
    for (const auto& title : header) {
        headerCells.push_back({title, displayWidth(title)});
    }
    line(headerCells.data(), headerCells.size());
    std::size_t at = 0;
    for (const auto& row : unsafeRows) {
        line(cells.data() + at, row.size());
        at += row.size();
    }
}

void write(std::ostream& out, TableFormat format, const Row& header, const std::vector<Row>& rows,
           const std::vector<bool>& textColumns) {
    if (format == TableFormat::Csv) {
        writeCsv(out, header, rows, textColumns);
    } else {
        writeTable(out, header, rows, textColumns);
    }
}

// A column's name as the CSV tables write it: in lower case ("Note du barème"
// as "note du barème").
std::string csvTitle(std::string_view name) {
    std::string title(name);
    if (!title.empty() && title[0] >= 'A' && title[0] <= 'Z') {
        title[0] = static_cast<char>(title[0] - 'A' + 'a');
    } else if (title.starts_with("É")) {
        title.replace(0, std::string_view("É").size(), "é");
    }
    return title;
}

void separate(std::ostream& out, TableFormat format) {
    out << (format == TableFormat::Csv ? "\r\n" : "\n");
}

std::optional<ClassResults> collect(const std::string& questionnaire, ReviewState& state,
                                    const ReviewContext& context) {
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(questionnaire, ec);
    return CollectClassResults(state, context, ec ? questionnaire : absolute.string());
}

// The class's sheets with its roll, for the commands that take a class list;
// nullopt when either failed (the failure already shown).
struct ClassRun {
    std::unique_ptr<ReviewState> state;
    ClassResults results;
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
    RollCall roll = CallClassRoll(classList, state->questionnaire.path.view(), *results, context);
    if (roll.failed) {
        return std::nullopt;
    }
    return ClassRun{std::move(state), std::move(*results), std::move(roll.roll)};
}

void writeRoll(std::ostream& out, TableFormat format, const ClassRoll& roll) {
    const bool csv = format == TableFormat::Csv;
    separate(out, format);
    std::vector<Row> absent;
    for (const auto& name : roll.absent) {
        absent.push_back({ansiToUtf8(name)});
    }
    write(out, format, {csv ? "absent" : "Absent"}, absent, {true});
    separate(out, format);
    std::vector<Row> unknown;
    for (const auto& u : roll.unknown) {
        unknown.push_back({ansiToUtf8(u.pupilName), u.answerFile});
    }
    write(out, format,
          csv ? Row{"nom inconnu de la liste", "fichier"}
              : Row{"Nom inconnu de la liste", "Fichier"},
          unknown, {true, true});
}

} // namespace

std::string csvField(const std::string& utf8, bool isText) {
    std::string value = utf8;
    if (isText && !value.empty() && std::string("=+-@\t\r").find(value[0]) != std::string::npos) {
        value.insert(value.begin(), '\'');
    }
    // Any control byte sends the field inside quotes, where every byte is
    // kept but NUL, which many readers take for the end: it is written \x00.
    bool quote = false;
    for (const char c : value) {
        const auto b = static_cast<unsigned char>(c);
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
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

namespace {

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
    std::vector<PupilColumnInfo> columns;
    for (const PupilColumnInfo& info : pupilColumns()) {
        if (info.column != PupilColumn::Remark || remarks) {
            columns.push_back(info);
        }
    }
    Row header;
    std::vector<bool> text;
    for (const PupilColumnInfo& info : columns) {
        header.push_back(title(info.title));
        text.push_back(isTextKind(info.kind));
    }
    std::vector<Row> rows;
    rows.reserve(results.pupils.size());
    for (const auto& p : results.pupils) {
        Row& row = rows.emplace_back();
        row.reserve(columns.size());
        for (const PupilColumnInfo& info : columns) {
            row.push_back(pupilCellText(p, info.column));
        }
    }
    write(out, format, header, rows, text);

    separate(out, format);
    std::vector<Row> left;
    for (const auto& l : results.leftOut) {
        left.push_back({l.answerFile, l.reason});
    }
    write(out, format, csv ? Row{"fichier écarté", "raison"} : Row{"Fichier écarté", "Raison"},
          left, {true, true});

    separate(out, format);
    const auto [a, b] = classMarkFigures(results);
    const std::vector<Row> figures = {
        {csv ? "feuilles" : "Feuilles", integerText(a.count), integerText(b.count)},
        {csv ? "moyenne" : "Moyenne", figureCell(a.mean), figureCell(b.mean)},
        {csv ? "médiane" : "Médiane", figureCell(a.median), figureCell(b.median)},
        {csv ? "plus basse" : "Plus basse", figureCell(a.lowest), figureCell(b.lowest)},
        {csv ? "plus haute" : "Plus haute", figureCell(a.highest), figureCell(b.highest)},
    };
    write(out, format, {title("Classe"), title(heading::ScaleMark), title(heading::ReportMark)},
          figures, {true});
    if (run->roll) {
        writeRoll(out, format, *run->roll);
    }
    return exitstatus::Ok;
}

// A class too large for the memory at hand ends the command with a French
// message, not a crash. What the command prints goes out only once it is
// whole, so that nothing half-written is left; a workbook is written under a
// temporary name that goes with the failure.
template <class Command>
int withinMemory(const ReviewContext& context, std::ostream& out, Command command) {
    try {
        std::ostringstream buffered;
        // A stream that cannot grow would only note it in its state and
        // keep what it has: memory running out there is said as anywhere.
        buffered.exceptions(std::ios::badbit);
        const int status = command(buffered);
        if (!buffered) {
            throw std::bad_alloc();
        }
        const std::string text = std::move(buffered).str();
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        return status;
    } catch (const std::bad_alloc&) {
        try {
            ShowErrorBox(context, ClassTooLargeText);
        } catch (const std::bad_alloc&) {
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
        Row row{p.answerFile, ansiToUtf8(p.sheet.pupilName)};
        for (const AnswerCell& cell : answerCells(q, p.sheet.answers)) {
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
    const ClassWorkbook workbook{state.questionnaire, results, analysis,
                                 run->roll ? &*run->roll : nullptr};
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
        if (p.incompleteFrom != 0) {
            incomplete.push_back({p.answerFile, incompleteAnswersText(p.incompleteFrom)});
        }
    }
    if (csv) {
        Row header{"question", "entièrement juste", upperLowerGapText().csvName, "piège"};
        for (int k = 1; k <= ProposalCount; ++k) {
            header.push_back("proposition " + integerText(k) + " correcte");
            header.push_back("proposition " + integerText(k) + " cochée");
        }
        for (int i = 0; i < QuestionFigureCount; ++i) {
            header.push_back(figureText(static_cast<QuestionFigure>(i)).csvName);
        }
        std::vector<Row> rows;
        for (const auto& q : analysis.questions) {
            Row row{integerText(q.question), decimal(q.fullyRightShare), decimal(q.upperLowerGap),
                    q.misleading ? "oui" : "non"};
            for (const auto& p : q.proposals) {
                row.push_back(p.correct ? "oui" : "non");
                row.push_back(decimal(p.tickedShare));
            }
            for (int i = 0; i < QuestionFigureCount; ++i) {
                row.push_back(figureCsvCell(figureValue(q.item, static_cast<QuestionFigure>(i))));
            }
            rows.push_back(row);
        }
        writeCsv(out, header, rows, {});
        separate(out, format);
        std::vector<Row> test;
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
            if (text.empty() && !p.correct && p.tickedShare == 0) {
                continue;
            }
            rows.push_back({"  " + integerText(k), p.correct ? "juste" : "fausse",
                            percentCell(p.tickedShare), ansiToUtf8(text.view())});
        }
        writeTable(out, {"  N°", "Solution", "Cochée", "Proposition"}, rows,
                   {true, true, false, true});
    }
    out << "\nTest\n";
    std::vector<Row> test;
    for (int i = 0; i < TestFigureCount; ++i) {
        const auto figure = static_cast<TestFigure>(i);
        test.push_back({figureText(figure).name, figureShownCell(analysis.test, figure)});
    }
    writeTable(out, {"Mesure", "Valeur"}, test, {true, false});
    return exitstatus::Ok;
}

} // namespace

int runSummary(const std::string& questionnaire, TableFormat format, const ReviewContext& context,
               std::ostream& out, std::ostream&, const std::string& classList) {
    return withinMemory(context, out, [&](std::ostream& buffered) {
        return summaryOf(questionnaire, format, context, buffered, classList);
    });
}

int runSummary(const std::string& questionnaire, TableFormat format, const ReviewContext& context,
               std::ostream& out, std::ostream& err) {
    return runSummary(questionnaire, format, context, out, err, {});
}

int runAnswers(const std::string& questionnaire, TableFormat format, const ReviewContext& context,
               std::ostream& out, std::ostream&, const std::string& classList) {
    return withinMemory(context, out, [&](std::ostream& buffered) {
        return answersOf(questionnaire, format, context, buffered, classList);
    });
}

int runExport(const std::string& questionnaire, const std::string& output,
              const ReviewContext& context, std::ostream& err, const std::string& classList) {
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
