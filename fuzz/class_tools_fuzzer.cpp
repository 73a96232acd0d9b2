// The class tools' CSV over a class made from the input: a questionnaire of
// one to four questions and up to five answer files on disk, each a few
// lines of any bytes. The summary's CSV, read back with the CSV rules
// (RFC 4180: "," between fields, fields with a quote, a comma or a line end
// in double quotes, "" for a quote; NUL written \x00), must give exactly the
// cells of each sheet: its file, its lines in UTF-8 (a text that starts
// like a formula behind an apostrophe), the counts and both marks worked out
// apart (reference_report.h, the marks' exact model), the remark of a short
// answers line; the files of another questionnaire are left out; the
// class's lowest and highest marks are those of the rows. The workbook's
// first sheet, unzipped and read back, holds the same cells as those rows.
// The statistics' and the answers' CSV read back as tables whose rows have
// their header's width.
//
// Input: byte 0 the question count (1 to 4), then one byte per question for
// its correct proposals; then the sheets, separated by 0x01, each of up to
// five fields (name, start, end, help calls, answers) separated by 0x02.
#include "ansi.h"
#include "answer_file.h"
#include "class_commands.h"
#include "fuzz_support.h"
#include "reference_lines.h"
#include "reference_report.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <unistd.h>

using namespace talora;
using namespace talora::fuzzing;
namespace fs = std::filesystem;

namespace {

const fs::path& sandbox() {
    static const fs::path root = makeSandbox("class");
    return root;
}

using Row = std::vector<std::string>;

// The rows of a CSV text; nullopt when it is not well formed.
std::optional<std::vector<Row>> readCsv(std::string_view text) {
    std::vector<Row> rows;
    Row row;
    std::string field;
    std::size_t i = 0;
    bool fieldStarted = false;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"' && !fieldStarted) {
            ++i;
            for (;;) {
                if (i >= text.size()) {
                    return std::nullopt;
                }
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
            fieldStarted = true;
            if (i < text.size() && text[i] != ',' && text[i] != '\r') {
                return std::nullopt;
            }
            continue;
        }
        if (c == ',') {
            row.push_back(field);
            field.clear();
            fieldStarted = false;
            ++i;
        } else if (c == '\r') {
            if (i + 1 >= text.size() || text[i + 1] != '\n') {
                return std::nullopt;
            }
            row.push_back(field);
            rows.push_back(row);
            row.clear();
            field.clear();
            fieldStarted = false;
            i += 2;
        } else if (c == '"' || c == '\n') {
            return std::nullopt;
        } else {
            field += c;
            fieldStarted = true;
            ++i;
        }
    }
    if (!row.empty() || fieldStarted) {
        return std::nullopt; // every row ends with CR LF
    }
    return rows;
}

// A cell as the CSV holds it: a formula-like text behind an apostrophe, NUL
// written \x00.
std::string csvCell(const std::string& utf8) {
    std::string value = utf8;
    if (!value.empty() && std::string_view("=+-@\t\r").find(value[0]) != std::string_view::npos) {
        value.insert(0, "'");
    }
    std::string out;
    for (const char c : value) {
        out += c == '\0' ? std::string("\\x00") : std::string(1, c);
    }
    return out;
}

// Sections: the runs of rows between empty rows; each row has its header's
// width.
std::vector<std::vector<Row>> sections(const std::vector<Row>& rows) {
    std::vector<std::vector<Row>> out(1);
    for (const auto& row : rows) {
        if (row.size() == 1 && row[0].empty()) {
            out.emplace_back();
        } else {
            out.back().push_back(row);
        }
    }
    for (const auto& section : out) {
        for (const auto& row : section) {
            FUZZ_CHECK(row.size() == section.front().size());
        }
    }
    return out;
}

std::string trimmed(std::string text) {
    text.erase(0, text.find_first_not_of(' '));
    return text;
}

struct Sheet {
    std::string file, bytes;
};

// The members of a zip file (stored or deflated), by name.
std::map<std::string, std::string> unzip(const std::string& zip) {
    const auto u16 = [&zip](std::size_t at) {
        FUZZ_CHECK(at + 2 <= zip.size());
        return static_cast<std::size_t>(static_cast<unsigned char>(zip[at]) |
                                        static_cast<unsigned char>(zip[at + 1]) << 8);
    };
    const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    std::map<std::string, std::string> out;
    FUZZ_CHECK(zip.size() >= 22);
    std::size_t end = zip.size() - 22;
    while (u32(end) != 0x06054b50) {
        FUZZ_CHECK(end > 0);
        --end;
    }
    std::size_t at = u32(end + 16);
    for (std::size_t n = u16(end + 10); n > 0; --n) {
        FUZZ_CHECK(u32(at) == 0x02014b50);
        const std::size_t method = u16(at + 10), packed = u32(at + 20), size = u32(at + 24);
        const std::size_t nameLength = u16(at + 28);
        const std::string name = zip.substr(at + 46, nameLength);
        const std::size_t local = u32(at + 42);
        at += 46 + nameLength + u16(at + 30) + u16(at + 32);
        FUZZ_CHECK(u32(local) == 0x04034b50);
        const std::size_t start = local + 30 + u16(local + 26) + u16(local + 28);
        FUZZ_CHECK(start + packed <= zip.size());
        std::string bytes(size, '\0');
        if (method == 0) {
            bytes = zip.substr(start, packed);
        } else {
            FUZZ_CHECK(method == 8);
            z_stream z{};
            FUZZ_CHECK(inflateInit2(&z, -15) == Z_OK);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.data() + start));
            z.avail_in = static_cast<uInt>(packed);
            z.next_out = reinterpret_cast<Bytef*>(bytes.data());
            z.avail_out = static_cast<uInt>(size);
            const int status = inflate(&z, Z_FINISH);
            inflateEnd(&z);
            FUZZ_CHECK(status == Z_STREAM_END && z.total_out == size);
        }
        out[name] = bytes;
    }
    return out;
}

// XML text: the five entities, numeric references, and the workbook's own
// "_xHHHH_" escapes of control characters.
std::string xmlText(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            const std::size_t semi = text.find(';', i);
            FUZZ_CHECK(semi != std::string_view::npos);
            const std::string_view entity = text.substr(i + 1, semi - i - 1);
            static const std::pair<std::string_view, char> named[] = {
                {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
            bool done = false;
            for (const auto& [n, c] : named) {
                if (entity == n) {
                    out += c;
                    done = true;
                }
            }
            if (!done) {
                FUZZ_CHECK(entity.size() > 1 && entity[0] == '#');
                const long code =
                    entity[1] == 'x'
                        ? std::strtol(std::string(entity.substr(2)).c_str(), nullptr, 16)
                        : std::strtol(std::string(entity.substr(1)).c_str(), nullptr, 10);
                FUZZ_CHECK(code > 0 && code < 0x80);
                out += static_cast<char>(code);
            }
            i = semi;
        } else if (text.substr(i, 2) == "_x" && i + 7 <= text.size() && text[i + 6] == '_' &&
                   std::all_of(text.begin() + i + 2, text.begin() + i + 6, [](char c) {
                       return std::isxdigit(static_cast<unsigned char>(c));
                   })) {
            out += static_cast<char>(
                std::strtol(std::string(text.substr(i + 2, 4)).c_str(), nullptr, 16));
            i += 6;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The text between the first <tag ...> and </tag> from `from`; npos-safe.
std::string_view element(std::string_view xml, std::string_view tag, std::size_t& from) {
    const std::string open = "<" + std::string(tag), close = "</" + std::string(tag) + ">";
    for (;;) {
        std::size_t at = xml.find(open, from);
        if (at == std::string_view::npos) {
            from = at;
            return {};
        }
        const char next = at + open.size() < xml.size() ? xml[at + open.size()] : '>';
        const std::size_t gt = xml.find('>', at);
        FUZZ_CHECK(gt != std::string_view::npos);
        if (next != '>' && next != ' ' && next != '/') {
            from = gt;
            continue; // a longer tag name
        }
        if (xml[gt - 1] == '/') {
            from = gt + 1;
            return xml.substr(at, 0);
        }
        const std::size_t end = xml.find(close, gt);
        FUZZ_CHECK(end != std::string_view::npos);
        from = end + close.size();
        return xml.substr(at, end - at); // with its opening tag
    }
}

// The cells of the workbook's first sheet, by reference ("B2"): numbers,
// shared strings and inline strings.
std::map<std::string, std::string> firstSheet(const std::string& path) {
    const auto members = unzip(readFile(path));
    std::vector<std::string> shared;
    const auto strings = members.find("xl/sharedStrings.xml");
    if (strings != members.end()) {
        std::size_t from = 0;
        for (;;) {
            const std::string_view si = element(strings->second, "si", from);
            if (from == std::string_view::npos) {
                break;
            }
            std::string text;
            std::size_t inner = 0;
            for (;;) {
                const std::string_view t = element(si, "t", inner);
                if (inner == std::string_view::npos) {
                    break;
                }
                text += xmlText(t.substr(std::min(t.size(), t.find('>') + 1)));
            }
            shared.push_back(text);
        }
    }
    const auto sheet = members.find("xl/worksheets/sheet1.xml");
    FUZZ_CHECK(sheet != members.end());
    std::map<std::string, std::string> cells;
    std::size_t from = 0;
    for (;;) {
        const std::string_view c = element(sheet->second, "c", from);
        if (from == std::string_view::npos) {
            break;
        }
        const std::size_t r = c.find(" r=\"");
        FUZZ_CHECK(r != std::string_view::npos);
        const std::string ref(c.substr(r + 4, c.find('"', r + 4) - r - 4));
        std::size_t inner = 0;
        const std::string_view v = element(c, "v", inner);
        if (inner == std::string_view::npos) {
            // An inline string, or a blank cell.
            std::string text;
            bool any = false;
            for (std::size_t t = 0;;) {
                const std::string_view part = element(c, "t", t);
                if (t == std::string_view::npos) {
                    break;
                }
                any = true;
                text += xmlText(part.substr(std::min(part.size(), part.find('>') + 1)));
            }
            if (any) {
                cells[ref] = text;
            }
            continue;
        }
        const std::string value = xmlText(v.substr(v.find('>') + 1));
        const bool isShared =
            c.find(" t=\"s\"") != std::string_view::npos && c.find(" t=\"s\"") < c.find('>');
        if (isShared) {
            const auto index = static_cast<std::size_t>(std::stoul(value));
            FUZZ_CHECK(index < shared.size());
            cells[ref] = shared[index];
        } else {
            cells[ref] = value;
        }
    }
    return cells;
}

// "12.5" for 12.50: the number a cell holds, written back as the CSV has it.
bool sameNumber(const std::string& cell, const std::string& csv) {
    return !cell.empty() && std::strtod(cell.c_str(), nullptr) == std::strtod(csv.c_str(), nullptr);
}

// A start or end cell: the date-time of a sheet's "JJ/MM/AAAA HH:MM:SS"
// (days since 30/12/1899 and the share of the day; from 1901, clear of the
// spreadsheets' own 1900 leap day), else the text as the CSV gives it.
bool sameMoment(const std::string& cell, const std::string& csv) {
    const auto moment = parseSheetTime(csv);
    if (!moment || moment->year < 1900) {
        return csvCell(cell) == csv;
    }
    if (moment->year == 1900) {
        return !cell.empty() && std::strtod(cell.c_str(), nullptr) > 0;
    }
    const auto days = [](long y, long m, long d) { // days from 1 March of year 0
        y -= m <= 2;
        const long era = y / 400;
        const long yoe = y - era * 400;
        const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy;
    };
    const double expected =
        static_cast<double>(days(moment->year, moment->month, moment->day) - days(1899, 12, 30)) +
        (moment->hour * 3600.0 + moment->minute * 60.0 + moment->second) / 86400.0;
    return !cell.empty() && std::abs(std::strtod(cell.c_str(), nullptr) - expected) < 1e-6;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const int count = 1 + data[0] % 4;
    if (size < 1 + static_cast<std::size_t>(count)) {
        return 0;
    }
    std::string records;
    for (int q = 0; q < count; ++q) {
        std::string record(QuestionRecordSize, '\0');
        const std::string question = "Question " + std::to_string(q + 1);
        record[0] = static_cast<char>(question.size());
        record.replace(1, question.size(), question);
        for (int k = 1; k <= ProposalCount; ++k) {
            const std::size_t at = 474 + 110 * static_cast<std::size_t>(k - 1);
            record[at] = 1;
            record[at + 1] = static_cast<char>('0' + k);
            record[at + 109] = (data[1 + q] >> (k - 1)) & 1;
        }
        records += record;
    }
    std::vector<Sheet> sheets;
    std::string_view rest(reinterpret_cast<const char*>(data + 1 + count), size - 1 - count);
    while (sheets.size() < 5) {
        const std::size_t end = rest.find('\x01');
        std::string_view fields = rest.substr(0, end);
        std::string lines[5];
        for (auto& line : lines) {
            const std::size_t stop = fields.find('\x02');
            line = fields.substr(0, stop);
            fields = stop == std::string_view::npos ? std::string_view() : fields.substr(stop + 1);
        }
        sheets.push_back({"P" + std::to_string(sheets.size() + 1) + ".REP",
                          lines[0] + "\r\n" + "Q.QCM\r\n" + lines[1] + "\r\n" + lines[2] + "\r\n" +
                              lines[3] + "\r\n" + lines[4] + "\r\n"});
        if (end == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(end + 1);
    }

    const fs::path folder = sandbox() / "classe";
    fs::remove_all(folder);
    fs::create_directories(folder);
    writeFile(folder / "Q.QCM", records);
    for (const auto& s : sheets) {
        writeFile(folder / s.file, s.bytes);
    }
    const std::string questionnaire = (folder / "Q.QCM").string();

    HostFileSystem files;
    CountingBoxes boxes;
    const ReviewContext context{boxes, files, "talovue"};
    std::ostringstream out, err;
    FUZZ_CHECK(runSummary(questionnaire, TableFormat::Csv, context, out, err) == 0);
    const auto rows = readCsv(out.str());
    FUZZ_CHECK(rows.has_value());
    const auto parts = sections(*rows);
    FUZZ_CHECK(parts.size() >= 3);
    const auto& table = parts[0];
    FUZZ_CHECK(!table.empty() && table[0].size() == 11);

    // The class's sheets under each name, folded as the class list folds it
    // (the fold itself is checked against the class list's own cases).
    const auto questionnaireOf = [](const auto& lines) {
        std::string name = referenceLine(lines, 1);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
        return name;
    };
    std::map<std::string, int> sheetsByName;
    for (const auto& s : sheets) {
        const auto lines = referenceLines(s.bytes);
        if (questionnaireOf(lines) == "Q.QCM") {
            ++sheetsByName[foldPupilName(referenceLine(lines, 0))];
        }
    }

    std::size_t kept = 0;
    mpq_class lowest, highest;
    for (const auto& s : sheets) {
        const auto lines = referenceLines(s.bytes);
        std::string name = referenceLine(lines, 1);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
        const auto row = std::find_if(table.begin() + 1, table.end(),
                                      [&s](const Row& r) { return r[0] == s.file; });
        // A sheet whose lines run past the largest answer file is left out
        // (right at the limit it may tip either way).
        const auto endOf = [&](std::size_t i) {
            return i < lines.size() ? lines[i].endOffset
                                    : std::min(s.bytes.find('\x1a'), s.bytes.size());
        };
        const std::size_t needed = std::max(endOf(1), name == "Q.QCM" ? endOf(5) : 0);
        if (needed > MaxAnswerFileBytes || (needed == MaxAnswerFileBytes && row == table.end())) {
            FUZZ_CHECK(row == table.end());
            continue;
        }
        if (name != "Q.QCM") {
            FUZZ_CHECK(row == table.end()); // another questionnaire's sheet
            continue;
        }
        FUZZ_CHECK(row != table.end());
        const Row& r = *row;
        FUZZ_CHECK(r[1] == csvCell(ansiToUtf8(referenceLine(lines, 0))));
        FUZZ_CHECK(r[2] == csvCell(ansiToUtf8(referenceLine(lines, 2))));
        FUZZ_CHECK(r[3] == csvCell(ansiToUtf8(referenceLine(lines, 3))));
        FUZZ_CHECK(r[4] == csvCell(ansiToUtf8(referenceLine(lines, 4))));
        const std::string answers = referenceLine(lines, 5);
        const ReferenceCounts c = referenceCounts(records, count, answers, referenceLine(lines, 4));
        FUZZ_CHECK(r[5] == std::to_string(c.good) && r[6] == std::to_string(c.bad) &&
                   r[7] == std::to_string(c.forgotten));
        const model::Counts counts{c.good, c.bad, c.forgotten, c.helpCalls};
        const mpq_class proposed = model::proposedMark(counts, model::Scale{});
        FUZZ_CHECK(r[8] == trimmed(model::markText(proposed)));
        FUZZ_CHECK(r[9] == trimmed(model::markText(model::reportMark(count, counts))));
        const bool shortLine = static_cast<int>(answers.size()) < count;
        const int sameName = sheetsByName[foldPupilName(referenceLine(lines, 0))];
        std::string remark = sameName > 1 ? std::to_string(sameName) + " feuilles pour ce nom" : "";
        if (shortLine) {
            remark +=
                (remark.empty() ? "" : "; ") +
                std::string("r\xC3\xA9ponses incompl\xC3\xA8tes \xC3\xA0 partir de la question ") +
                std::to_string(answers.size() + 1);
        }
        FUZZ_CHECK(r[10] == remark);
        lowest = kept == 0 ? proposed : std::min(lowest, proposed);
        highest = kept == 0 ? proposed : std::max(highest, proposed);
        ++kept;
    }
    FUZZ_CHECK(table.size() == kept + 1);
    // The class: sheets, then the mean, median, lowest and highest.
    const auto& figures = parts[2];
    FUZZ_CHECK(figures.size() == 6 && figures[1][1] == std::to_string(kept));
    if (kept > 0) {
        FUZZ_CHECK(figures[4][1] == trimmed(model::markText(lowest)));
        FUZZ_CHECK(figures[5][1] == trimmed(model::markText(highest)));
    }

    // The workbook's first sheet holds the same cells as the summary's rows.
    const std::string book = (sandbox() / "classe.xlsx").string();
    fs::remove(book);
    std::ostringstream bookErr;
    FUZZ_CHECK(runExport(questionnaire, book, context, bookErr) == 0);
    const auto cells = firstSheet(book);
    for (std::size_t i = 1; i < table.size(); ++i) {
        const Row& r = table[i];
        const std::string row = std::to_string(i + 1);
        const auto cell = [&cells, &row](char column) {
            const auto it = cells.find(std::string(1, column) + row);
            return it == cells.end() ? std::string() : it->second;
        };
        // The CSV's text form of a cell: a formula-like text behind an
        // apostrophe, NUL as \x00.
        FUZZ_CHECK(csvCell(cell('A')) == r[0]);
        FUZZ_CHECK(csvCell(cell('B')) == r[1]);
        FUZZ_CHECK(sameMoment(cell('C'), r[2]) && sameMoment(cell('D'), r[3]));
        FUZZ_CHECK(csvCell(cell('E')) == r[4] || sameNumber(cell('E'), r[4]));
        for (const char column : {'F', 'G', 'H', 'I', 'J'}) {
            FUZZ_CHECK(sameNumber(cell(column), r[static_cast<std::size_t>(column - 'A')]));
        }
    }
    FUZZ_CHECK(cells.count("A" + std::to_string(table.size() + 1)) == 0);
    for (const auto& entry : fs::directory_iterator(sandbox())) {
        const std::string name = entry.path().filename().string();
        FUZZ_CHECK(name == "classe" || name == "classe.xlsx"); // nothing half-written left
    }

    // The statistics and the answers table, as CSV tables.
    for (int table2 = 0; table2 < 2; ++table2) {
        std::ostringstream text, err2;
        const int status = table2 == 0
                               ? runStats(questionnaire, TableFormat::Csv, context, text, err2)
                               : runAnswers(questionnaire, TableFormat::Csv, context, text, err2);
        FUZZ_CHECK(status == 0);
        const auto read = readCsv(text.str());
        FUZZ_CHECK(read.has_value());
        sections(*read);
    }
    return 0;
}
