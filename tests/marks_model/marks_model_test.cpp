// The results dialog's mark and the printed /20 mark against the exact model
// (exact_marks.h), over random cases: coefficient texts in the scale's syntax
// (and some outside it), counts up to 160, help calls up to 20, 1 to 20
// questions. Both texts must agree to the last character.
//
// TALORA_MARKS_CASES sets the number of cases (default 1000000) and
// TALORA_MARKS_SEED the seed (default fixed, so that CI always runs the same
// cases); a failing case is printed with everything needed to replay it.
#include "correction_report.h"
#include "exact_marks.h"
#include "grading_scale.h"
#include "marking/marks.h"
#include "marking/tally.h"
#include "recording_boxes.h"
#include "results.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <random>

using namespace talora;
using talora::testing::RecordingBoxes;

namespace {

// An unset or empty variable gives the fallback. Base 10 reads a leading zero as plain decimal,
// and text that does not begin with a number comes out as 0, which for the case count means that
// no case runs.
std::uint64_t environmentNumber(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : fallback;
}

// The grading scale file in memory.
class OneFile final : public ReadableFile {
public:
    explicit OneFile(std::string bytes) : bytes_(std::move(bytes)) {}
    // Hands out at most what is left after pos_, so a small buffer gets the text in pieces. At the
    // end it returns 0 bytes, not nullopt.
    std::optional<std::size_t> read(std::span<std::uint8_t> buffer) override {
        const std::size_t n = std::min(buffer.size(), bytes_.size() - pos_);
        std::copy_n(bytes_.data() + pos_, n, buffer.data());
        pos_ += n;
        return n;
    }
    bool close() override { return true; }

private:
    std::string bytes_;
    std::size_t pos_ = 0;
};

class ScaleFiles final : public FileSystem {
public:
    // Each opening gets a fresh OneFile with its own copy of line, read from the start, so the
    // test only has to change line between cases. Any other path yields nullptr.
    std::unique_ptr<ReadableFile> openForReading(const std::string& path) override {
        return path == "/classe/T.BAR" ? std::make_unique<OneFile>(line) : nullptr;
    }
    std::string line;
};

// Keeps the last text line of a report.
class LastLinePrinter final : public Printer {
public:
    void setTitle(std::string_view) override {}
    bool beginDoc() override { return true; }
    bool setFontName(std::string_view) override { return true; }
    bool setFontSize(int) override { return true; }
    bool rectangle(int, int, int, int) override { return true; }
    // Each call overwrites the text before it, so after a report only the text drawn last remains.
    // The test therefore relies on the mark being the last thing printed.
    bool textOut(int, int, std::string_view text) override {
        last.assign(text);
        return true;
    }
    int pageHeight() override { return 3508; }
    int pageWidth() override { return 2480; }
    bool newPage() override { return true; }
    bool moveTo(int, int) override { return true; }
    bool lineTo(int, int) override { return true; }
    bool endDoc() override { return true; }
    [[nodiscard]] bool printing() const override { return false; }
    std::string last;
};

class CaseMaker {
public:
    explicit CaseMaker(std::uint64_t seed) : rng_(seed) {}

    // Both ends are included: upTo(9) gives 0 to 9. n must not be -1, which would make the divisor
    // 0. The standard fixes the output of mt19937_64, and the plain remainder adds nothing that
    // depends on the library, so a seed gives the same draws everywhere.
    int upTo(int n) { return static_cast<int>(rng_() % static_cast<std::uint64_t>(n + 1)); }
    // upTo(99) has 100 outcomes, so chance(5) holds for 0 to 4, five in a hundred.
    bool chance(int percent) { return upTo(99) < percent; }

    std::string digits(int n) {
        std::string out;
        for (int i = 0; i < n; ++i) {
            out += static_cast<char>('0' + upTo(9));
        }
        return out;
    }

    // A coefficient text: mostly what a teacher writes, some of anything the
    // syntax allows, a few outside it.
    std::string coefficient() {
        std::string text(chance(10) ? static_cast<std::size_t>(upTo(3)) : 0, ' ');
        const int kind = upTo(99);
        // Of the 100 values of kind, 0 to 44 take a usual text, 45 to 91 build one from the
        // syntax, and 92 to 99 take one that must be refused.
        if (kind < 45) {
            static const char* usual[] = {
                "1",    "0",    "-1",    "-0.5", "0.5",  "2",     "-2",    "0.25", "-0.25", "1.5",
                "-1.5", "0.1",  "-0.1",  "0.2",  "-0.3", "0.125", "-0.75", "3",    "+1",    ".5",
                "-.25", "0.33", "-0.66", "0.05", "4",    "-0.01", "1e0",   "5E-1"};
            text += usual[upTo(static_cast<int>(std::size(usual)) - 1)];
        } else if (kind < 92) {
            if (chance(40)) {
                text += chance(50) ? "-" : "+";
            }
            const int whole = upTo(5);
            // Without whole digits there must be a fraction, or the text would hold no digit at
            // all: whole 0 and fraction 3 give something like ".482". With whole digits, half the
            // texts have no fraction.
            const int fraction = whole == 0 ? 1 + upTo(9) : (chance(50) ? 0 : 1 + upTo(12));
            text += digits(whole);
            if (fraction > 0) {
                text += "." + digits(fraction);
            }
            if (chance(25)) {
                text += chance(50) ? "e" : "E";
                if (chance(60)) {
                    text += chance(50) ? "-" : "+";
                }
                // One or two digits, so exponents run up to 99 either way. A well-formed text such
                // as "5e40" can thus still lie beyond the Real48 range and count as a bad field.
                text += digits(1 + upTo(1));
            }
        } else {
            // "2e39" and "-5e38" are well formed but exceed the largest Real48, about 1.7e38. The
            // others break the syntax, for example by a decimal comma or a blank at the end.
            static const char* outside[] = {"",  "1 ",  "0,5", "1.",  "e5",   "--1",   "1e",  "+",
                                            ".", "1\t", "x",   "1e+", "2e39", "-5e38", "1.e2"};
            text += outside[upTo(static_cast<int>(std::size(outside)) - 1)];
        }
        return text;
    }

    // The extra 5 percent makes zero counts frequent; upTo(160) alone would give 0 only once in
    // 161 draws.
    std::int16_t count(int most) { return static_cast<std::int16_t>(chance(5) ? 0 : upTo(most)); }

private:
    std::mt19937_64 rng_;
};

// Shows the scale with the separators of the scale file, so that a failing line can be copied from
// the message.
std::string describe(const std::string (&fields)[4], const model::Counts& c, int questions) {
    return "scale \"" + fields[0] + "&" + fields[1] + "~" + fields[2] + "#" + fields[3] +
           "\" good " + std::to_string(c.good) + " bad " + std::to_string(c.bad) + " forgotten " +
           std::to_string(c.forgotten) + " help " + std::to_string(c.helpCalls) + " questions " +
           std::to_string(questions);
}

// A questionnaire of `count` questions and a sheet, random; the counts are
// taken again from the bits here.
model::Counts randomReport(CaseMaker& make, ReviewState& state, int questions) {
    model::Counts c;
    state.questionnaire.count = static_cast<std::uint8_t>(questions);
    std::string answers;
    for (int q = 0; q < questions; ++q) {
        auto& record = state.questionnaire.records[static_cast<std::size_t>(q)].bytes;
        int correct = 0;
        for (int k = 0; k < 8; ++k) {
            const bool isCorrect = make.chance(35);
            // The flag of answer k is at byte 583 + 110 * k, from 583 for the first to 1353 for
            // the eighth. It is written for 0 as well as 1 because the same state serves every
            // case and would otherwise keep flags from an earlier one.
            record[474 + 110 * static_cast<std::size_t>(k) + 109] = isCorrect ? 1 : 0;
            correct |= isCorrect ? (1 << k) : 0;
        }
        // A quarter of the questions are answered exactly right, a quarter have one bit flipped,
        // and half are arbitrary. With correct 00000101, flipping bit 1 gives 00000111: two good,
        // one bad, none forgotten.
        const int ticked =
            make.chance(50) ? correct ^ (make.chance(50) ? 1 << make.upTo(7) : 0) : make.upTo(255);
        answers += static_cast<char>(ticked);
        for (int k = 0; k < 8; ++k) {
            const bool t = (ticked >> k) & 1;
            const bool r = (correct >> k) & 1;
            // An answer neither ticked nor correct counts nowhere. Twenty questions of eight
            // answers bound each count by 160, the same limit the directly drawn counts use.
            c.good += t && r;
            c.bad += t && !r;
            c.forgotten += !t && r;
        }
    }
    state.sheet.answers = answers;
    c.helpCalls = make.upTo(20);
    // The fifth line as a pupil's program writes it: blanks around it allowed.
    const std::string number = std::to_string(c.helpCalls);
    switch (make.upTo(3)) {
    case 0:
        state.sheet.helpCallsText = number;
        break;
    case 1:
        state.sheet.helpCallsText = " " + number + "  ";
        break;
    case 2:
        state.sheet.helpCallsText = number + " appels";
        c.helpCalls = 0; // not a number: no help call counts
        break;
    default:
        state.sheet.helpCallsText = "";
        c.helpCalls = 0;
        break;
    }
    return c;
}

} // namespace

TEST(MarksModel, ModelReproducesTheWorkedExamples) {
    // The model itself, on the examples the rules give.
    EXPECT_EQ(model::markText(model::reportMark(20, {1, 2, 3, 0})), "16.50");
    EXPECT_EQ(model::markText(model::reportMark(10, {12, 3, 2, 0})), "12.00");
    // The expected text agrees with 20/16 = 1.25 points lost per bad answer and half that per
    // forgotten one: 20 - 3.75 - 0.625 = 15.625, whose third decimal rounds up.
    EXPECT_EQ(model::markText(model::reportMark(16, {1, 3, 1, 0})), "15.63");
    EXPECT_EQ(model::markText(model::reportMark(16, {0, 3, 1, 0})), " 0.00");
    int bad = 0;
    // Scale fields come in the order good, forgotten, bad, help, whereas Counts is filled as good,
    // bad, forgotten, help.
    const std::string scale[4] = {"0.125", "0", "-1", "-0.5"};
    EXPECT_EQ(model::markText(model::proposedMark({1, 0, 0, 0}, model::scaleOf(scale, &bad))),
              " 0.13");
    EXPECT_EQ(bad, 0);
    // Only "-1" is readable; the other three fields keep their defaults. The mark is 5 * 1 + 2 *
    // -1 + 3 * 0 = 3.
    const std::string faulty[4] = {"1 ", "", "-1", "-0,5"};
    EXPECT_EQ(model::markText(model::proposedMark({5, 2, 3, 0}, model::scaleOf(faulty, &bad))),
              " 3.00");
    EXPECT_EQ(bad, 3);
    // Five characters is a minimum width: a longer mark is shown whole.
    EXPECT_EQ(model::markText(mpq_class(1234, 10)), "123.40");
    // Ties: 18 digits first, ties to even there, then half up.
    EXPECT_EQ(model::markText(mpq_class(5, 1000)), " 0.01");
    // The third decimal of 0.004999 is 4, so the digits after it cannot lift the mark to 0.01.
    EXPECT_EQ(model::markText(mpq_class(4999, 1000000)), " 0.00");
}

TEST(MarksModel, BothMarksAgreeWithTheExactModel) {
    const std::uint64_t cases = environmentNumber("TALORA_MARKS_CASES", 1000000);
    const std::uint64_t seed = environmentNumber("TALORA_MARKS_SEED", 19961222);
    // All cases draw from this one sequence, so adding, removing or reordering a draw changes
    // every case after it.
    CaseMaker make(seed);
    RecordingBoxes boxes;
    ScaleFiles files;
    ReviewContext context{boxes, files, "talovue"};
    auto state = std::make_unique<ReviewState>();
    // ScaleFiles knows only /classe/T.BAR, the same folder and base name as here, so the two paths
    // have to change together.
    state->questionnaire.path = "/classe/T.QCM";
    LastLinePrinter printer;
    // Twenty weights, each from its question count: cache the model's texts of
    // the report marks by case, which repeat often.
    std::map<std::tuple<int, int, int, int, int>, std::string> reportTexts;
    int failures = 0;
    const auto started = std::chrono::steady_clock::now();
    // Ten failures end the run early. A case can fail both checks, so the total may reach eleven.
    for (std::uint64_t i = 0; i < cases && failures < 10; ++i) {
        std::string fields[4];
        for (auto& field : fields) {
            field = make.coefficient();
        }
        // No text from coefficient() contains "&", "~" or "#", so the line splits in only one way.
        // Half the lines lack the line ending, to cover both forms.
        files.line = fields[0] + "&" + fields[1] + "~" + fields[2] + "#" + fields[3] +
                     (make.chance(50) ? "\r\n" : "");
        const int questions = 1 + make.upTo(19);
        model::Counts c;
        // Every 64th case, 15625 of the default million, goes through the whole printed report;
        // the others call the mark computation directly.
        const bool viaReport = i % 64 == 0;
        if (viaReport) {
            c = randomReport(make, *state, questions);
        } else {
            // These counts are independent of the number of questions, so even a single question
            // may come with 160 bad answers.
            c = {make.count(160), make.count(160), make.count(160), make.upTo(20)};
        }
        // Tally takes forgotten before bad, the reverse of model::Counts.
        state->tally = {static_cast<std::int16_t>(c.good), static_cast<std::int16_t>(c.forgotten),
                        static_cast<std::int16_t>(c.bad), static_cast<std::int16_t>(c.helpCalls)};

        // The results dialog.
        boxes.boxes.clear();
        const ResultsView view = BuildResultsView(*state, context);
        int badFields = 0;
        const model::Scale scale = model::scaleOf(fields, &badFields);
        const std::string expected = model::markText(model::proposedMark(c, scale));
        // Each bad field must raise exactly one message box, so the boxes are compared as well as
        // the mark.
        if (view.mark != expected || static_cast<int>(boxes.boxes.size()) != badFields) {
            ADD_FAILURE() << "results dialog: " << describe(fields, c, questions) << " shows \""
                          << view.mark << "\" with " << boxes.boxes.size() << " boxes, the model \""
                          << expected << "\" with " << badFields;
            ++failures;
        }

        // The printed report.
        std::string printed;
        if (viaReport) {
            // Cleared so that a report that prints nothing is not judged by the text of an earlier
            // one.
            printer.last.clear();
            Corrige_Imprime(*state, context, printer);
            // The literal is split because the "e" that follows is a hexadecimal digit and would
            // be taken into the \xE9 escape.
            const std::string label = "Note propos\xE9"
                                      "e : ";
            // Without the label the result is a text no mark can equal, so the case fails and the
            // message shows what was printed instead.
            printed = printer.last.substr(0, label.size()) == label
                          ? printer.last.substr(label.size())
                          : "(no mark line: " + printer.last + ")";
        } else {
            const Tally tally{
                static_cast<std::int16_t>(c.good), static_cast<std::int16_t>(c.forgotten),
                static_cast<std::int16_t>(c.bad), static_cast<std::int16_t>(c.helpCalls)};
            // The unqualified markText is the program's own; the expected text comes from
            // model::markText.
            printed = markText(ComputeReportMark(questions, tally));
        }
        // Of the good answers only their presence enters the key, so 1 and 160 share an entry.
        // This holds as long as the report mark depends on them in no other way.
        const auto key =
            std::make_tuple(questions, c.good != 0 ? 1 : 0, c.bad, c.forgotten, c.helpCalls);
        auto known = reportTexts.find(key);
        if (known == reportTexts.end()) {
            known =
                reportTexts.emplace(key, model::markText(model::reportMark(questions, c))).first;
        }
        if (printed != known->second) {
            ADD_FAILURE() << "report: " << describe(fields, c, questions) << " prints \"" << printed
                          << "\", the model \"" << known->second << "\"";
            ++failures;
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Setting TALORA_MARKS_SEED to the seed printed here draws the same cases again.
    std::printf("%llu cases (seed %llu) in %.1f s\n", static_cast<unsigned long long>(cases),
                static_cast<unsigned long long>(seed), seconds);
}
