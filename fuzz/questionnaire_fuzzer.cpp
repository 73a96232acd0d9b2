// The questionnaire loader over any bytes, delivered in chunks of any size and
// failing anywhere; then the grid, the counts and the printed report of what
// was loaded.
//
// Input: one byte for the chunk size, one for where a read fails (0: never,
// otherwise a position in the file), one for the answers line, then the file.
#include "correction_report.h"
#include "fuzz_support.h"
#include "messages.h"
#include "questionnaire_file.h"
#include "tally.h"

#include <cstring>

using namespace talora;
using namespace talora::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    const std::size_t chunk = data[0] == 0 ? 4096 : data[0] * 7u;
    const std::uint8_t failByte = data[1];
    const std::uint8_t answersSeed = data[2];
    const std::string bytes(reinterpret_cast<const char*>(data + 3), size - 3);
    const std::size_t failAt =
        failByte == 0 ? static_cast<std::size_t>(-1) : (failByte * bytes.size()) / 256;

    MemoryFileSystem files;
    files.delivery = {chunk, failAt, (failByte & 1) != 0};
    const std::string path = "/classe/TEST.QCM";
    files.files[path] = bytes;
    CountingBoxes boxes;
    ReviewContext context{boxes, files, "talovue"};
    auto state = std::make_unique<ReviewState>();
    // Stale bytes of an earlier questionnaire.
    for (auto& record : state->questionnaire.records) {
        std::memset(record.bytes.data(), 0xEE, record.bytes.size());
    }
    state->questionnaire.count = 7;
    state->questionnaire.path = path;

    const bool loaded = LoadQuestionnaire(*state, context);
    const Questionnaire& q = state->questionnaire;

    // What the load must give, from the file's length alone.
    const std::size_t whole =
        std::min<std::size_t>(bytes.size() / QuestionRecordSize, MaxQuestions);
    const bool complete = bytes.size() % QuestionRecordSize == 0 || whole == MaxQuestions;
    // The loader stops after the 20th record, or reads on to the end of the
    // file (a read that gives nothing).
    const bool readFails =
        whole == MaxQuestions ? failAt < MaxQuestions * QuestionRecordSize : failAt <= bytes.size();
    if (readFails) {
        FUZZ_CHECK(!loaded);
        FUZZ_CHECK(!boxes.shown.empty() && boxes.shown[0] == text::ReadQuestionnaireFailed);
    } else {
        FUZZ_CHECK(loaded == (complete && !bytes.empty()));
        if (!complete) {
            FUZZ_CHECK(boxes.shown.size() == 1 && boxes.shown[0] == text::ReadQuestionnaireFailed);
        }
    }
    if (!loaded) {
        FUZZ_CHECK(q.count == 0);
        return 0;
    }
    FUZZ_CHECK(complete);
    FUZZ_CHECK(q.count == whole && q.count >= 1 && q.count <= MaxQuestions);
    for (std::size_t i = 0; i < q.count; ++i) {
        FUZZ_CHECK(std::memcmp(q.records[i].bytes.data(), bytes.data() + i * QuestionRecordSize,
                               QuestionRecordSize) == 0);
    }

    // The sheet: a line of answer bytes derived from the seed.
    AnswerSheet& sheet = state->sheet;
    std::string answers;
    for (std::size_t i = 0; i < (answersSeed % 23); ++i) {
        answers += static_cast<char>(answersSeed * (i + 1) * 37);
    }
    sheet.answers = answers;
    sheet.helpCallsText = std::to_string(answersSeed % 30);
    sheet.pupilName = bytes.substr(0, 255);

    Tally tally;
    const GridCells grid = BuildAnswerGrid(q, sheet, tally);
    for (const auto& row : grid) {
        for (const auto& cell : row) {
            FUZZ_CHECK(cell.size() <= 255);
        }
    }
    FUZZ_CHECK(tally.good >= 0 && tally.bad >= 0 && tally.forgotten >= 0);
    FUZZ_CHECK(tally.good + tally.bad + tally.forgotten <= ProposalCount * q.count);
    FUZZ_CHECK(CountSheet(q, sheet) == tally);

    CheckingPrinter printer;
    const bool printed = Corrige_Imprime(*state, context, printer);
    FUZZ_CHECK(printed);
    FUZZ_CHECK(printer.jobs == 1 && printer.ended == 1);
    FUZZ_CHECK(state->tally.good == tally.good && state->tally.bad == tally.bad &&
               state->tally.forgotten == tally.forgotten);
    return 0;
}
