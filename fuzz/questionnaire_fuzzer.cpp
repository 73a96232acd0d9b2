// The questionnaire loader over any bytes, delivered in chunks of any size,
// with a read that may fail anywhere and a close that may fail; then the
// grid, the counts and the printed report of what was loaded, each held to
// the rules written a second time from the file's raw bytes
// (reference_report.h).
//
// Input: byte 0 the chunk size (x 7; 0: 4096); bytes 1-2 where a read fails,
// as a share of the file in 65536ths (0: never); byte 3 bit 0 the close
// fails, bit 1 the file is missing; byte 4 the answers line; then the file.
#include "correction_report.h"
#include "fuzz_support.h"
#include "marking/messages.h"
#include "marking/tally.h"
#include "questionnaire_file.h"
#include "reference_report.h"

#include <cstring>

using namespace talora;
using namespace talora::fuzzing;

namespace {

constexpr std::uint8_t Stale = 0xEE;

// A sheet made from one byte: an answers line of 0 to 24 bytes and one of a
// few help-call texts.
AnswerSheet sheetOf(std::uint8_t seed, std::string_view bytes) {
    AnswerSheet sheet;
    std::string answers;
    for (std::size_t i = 0; i < seed % 25u; ++i) {
        answers += static_cast<char>(seed * (i + 1) * 37 + (i >> 1));
    }
    sheet.answers = answers;
    static const char* const helpCalls[] = {"0",   " 3 ", "+12", "-1", "99999",
                                            "1 2", "",    "x",   "007"};
    sheet.helpCallsText = helpCalls[(seed >> 3) % std::size(helpCalls)];
    sheet.pupilName = bytes.substr(0, 300);
    sheet.questionnaireName = "TEST.QCM";
    sheet.startText = "09:00";
    sheet.endText = bytes.substr(std::min<std::size_t>(bytes.size(), 1), 40);
    return sheet;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) {
        return 0;
    }
    const std::size_t chunk = data[0] == 0 ? 4096 : data[0] * 7u;
    const unsigned failShare = data[1] << 8 | data[2];
    const bool failClose = data[3] & 1;
    const bool missing = data[3] & 2;
    const std::uint8_t answersSeed = data[4];
    const std::string bytes(reinterpret_cast<const char*>(data + 5), size - 5);
    const std::size_t failAt =
        failShare == 0 ? static_cast<std::size_t>(-1) : (failShare * (bytes.size() + 1)) / 65536;

    MemoryFileSystem files;
    files.delivery = {chunk, failAt, failClose};
    const std::string path = "/classe/TEST.QCM";
    if (!missing) {
        files.files[path] = bytes;
    }
    CountingBoxes boxes;
    ReviewContext context{boxes, files, "talovue"};
    auto state = std::make_unique<ReviewState>();
    // Stale bytes of an earlier questionnaire of 7 questions.
    for (auto& record : state->questionnaire.records) {
        std::memset(record.bytes.data(), Stale, record.bytes.size());
    }
    state->questionnaire.count = 7;
    state->questionnaire.path = path;

    const bool loaded = LoadQuestionnaire(*state, context);
    const Questionnaire& q = state->questionnaire;
    const auto staleFrom = [&q](std::size_t first) {
        for (std::size_t i = first; i < MaxQuestions; ++i) {
            for (const std::uint8_t b : q.records[i].bytes) {
                FUZZ_CHECK(b == Stale);
            }
        }
    };

    if (missing) {
        FUZZ_CHECK(!loaded);
        FUZZ_CHECK(boxes.shown.size() == 1 && boxes.shown[0] == text::OpenQuestionnaireFailed);
        FUZZ_CHECK(q.count == 7);
        staleFrom(0);
        return 0;
    }

    // What the load must give, from the file's length alone: the first 20
    // records of a longer file, all of a file of whole records.
    const std::size_t whole =
        std::min<std::size_t>(bytes.size() / QuestionRecordSize, MaxQuestions);
    const bool complete = bytes.size() % QuestionRecordSize == 0 || whole == MaxQuestions;
    // The loader stops after the 20th record, or reads on to the end of the
    // file (a read that gives nothing).
    const bool readFails =
        whole == MaxQuestions ? failAt < MaxQuestions * QuestionRecordSize : failAt <= bytes.size();
    if (readFails || !complete) {
        // A read failure is reported alone: the close that follows is not.
        FUZZ_CHECK(!loaded);
        FUZZ_CHECK(boxes.shown.size() == 1 && boxes.shown[0] == text::ReadQuestionnaireFailed);
        FUZZ_CHECK(q.count == 0);
        return 0;
    }
    // A failing close is reported and changes nothing else.
    if (failClose) {
        FUZZ_CHECK(boxes.shown.size() == 1 && boxes.shown[0] == text::CloseQuestionnaireFailed);
    } else {
        FUZZ_CHECK(boxes.shown.empty());
    }
    FUZZ_CHECK(loaded == !bytes.empty());
    if (!loaded) {
        FUZZ_CHECK(q.count == 0);
        return 0;
    }
    FUZZ_CHECK(q.count == whole && q.count >= 1 && q.count <= MaxQuestions);
    for (std::size_t i = 0; i < q.count; ++i) {
        FUZZ_CHECK(std::memcmp(q.records[i].bytes.data(), bytes.data() + i * QuestionRecordSize,
                               QuestionRecordSize) == 0);
    }
    staleFrom(q.count);

    AnswerSheet& sheet = state->sheet;
    sheet = sheetOf(answersSeed, bytes);
    const std::string_view records = std::string_view(bytes).substr(0, whole * QuestionRecordSize);
    const int count = q.count;
    const ReferenceCounts expected =
        referenceCounts(records, count, sheet.answers.view(), sheet.helpCallsText.view());

    // The grid: a tick mark where a proposal is ticked, the solution mark
    // where it is correct, the counts of the reference.
    Tally tally;
    const GridCells grid = BuildAnswerGrid(q, sheet, tally);
    FUZZ_CHECK(tally.good == expected.good && tally.bad == expected.bad &&
               tally.forgotten == expected.forgotten && tally.helpCalls == expected.helpCalls);
    for (int n = 1; n <= count; ++n) {
        const std::string_view record = records.substr((n - 1) * QuestionRecordSize);
        const std::string number = std::to_string(n) + "-";
        FUZZ_CHECK(grid[8 * (n - 1) + 1][0].view() == cut(number + questionIn(record)));
        for (int k = 1; k <= ProposalCount; ++k) {
            const auto& row = grid[static_cast<std::size_t>(8 * (n - 1) + k)];
            const bool ticked = (ticksOf(sheet.answers.view(), n) >> (k - 1)) & 1u;
            const std::string text = proposalIn(record, k).empty() ? "  " : proposalIn(record, k);
            FUZZ_CHECK(row[1].view() == (ticked ? "\xAE " + text : text));
            FUZZ_CHECK(row[2].view() == (correctIn(record, k) ? "\xAB" : " "));
        }
    }
    for (std::size_t row = 8 * static_cast<std::size_t>(count) + 1; row < GridRows; ++row) {
        for (const auto& cell : grid[row]) {
            FUZZ_CHECK(cell.empty());
        }
    }
    FUZZ_CHECK(CountSheet(q, sheet) == tally);

    CheckingPrinter printer;
    const bool printed = Corrige_Imprime(*state, context, printer);
    FUZZ_CHECK(printed);
    FUZZ_CHECK(printer.jobs == 1 && printer.ended == 1);
    FUZZ_CHECK(state->tally == tally);
    const ReferenceSheet reference{sheet.pupilName.str(),     sheet.questionnaireName.str(),
                                   sheet.startText.str(),     sheet.endText.str(),
                                   sheet.helpCallsText.str(), sheet.answers.str()};
    FUZZ_CHECK(printer.lines == referenceReport(records, count, reference));
    return 0;
}
