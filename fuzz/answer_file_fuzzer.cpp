// The answer-file reader over any bytes: the six lines must be those of the
// line rules written a second time (reference_lines.h), the match rule must
// decide, and the grid, counts, marks and report of what was read must hold.
//
// Input: one byte for the chunk size, one for where a read fails (0: never),
// one for the questionnaire's question count, then the file.
#include "answer_sheet_file.h"
#include "correction_report.h"
#include "fuzz_support.h"
#include "marks.h"
#include "messages.h"
#include "reference_lines.h"
#include "tally.h"

#include <cstring>

using namespace talora;
using namespace talora::fuzzing;

namespace {
std::string upperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    const auto input = chunkedInput(data, size);
    const std::size_t chunk = input.chunk;
    const std::size_t failAt = input.failAt;
    const std::string& bytes = input.bytes;
    const int count = 1 + input.option % MaxQuestions;

    MemoryFileSystem files;
    files.delivery = {chunk, failAt, false};
    files.files["/classe/PUPIL.REP"] = bytes;
    CountingBoxes boxes;
    ReviewContext context{boxes, files, "talovue"};
    auto state = std::make_unique<ReviewState>();
    state->questionnaire.path = "/classe/GÉO.QCM";
    state->questionnaire.count = static_cast<std::uint8_t>(count);
    for (int i = 0; i < count; ++i) {
        auto& record = state->questionnaire.records[static_cast<std::size_t>(i)].bytes;
        std::memset(record.data(), 0, record.size());
        for (int k = 1; k <= ProposalCount; ++k) {
            record[474 + 110 * static_cast<std::size_t>(k - 1) + 109] = ((i * 3 + k) % 3 == 0);
        }
    }
    state->answerFileName = "PUPIL.REP";
    const ShortString previous = "previous sheet";
    state->sheet = {previous, previous, previous, previous, previous, previous};

    const bool read = ReadAnswerSheet(*state, context);

    const auto lines = referenceLines(bytes);
    const AnswerSheet& sheet = state->sheet;
    // The host name "GÉO.QCM" in the code page, for the match rule.
    const bool matches = upperAscii(referenceLine(lines, 1)) == "G\xC9O.QCM";
    if (failAt > bytes.size()) {
        FUZZ_CHECK(read == matches);
        FUZZ_CHECK(boxes.shown.size() == (read ? 0u : 1u));
        if (!read) {
            FUZZ_CHECK(boxes.shown[0] == text::Mismatch);
        }
        FUZZ_CHECK(sheet.pupilName.view() == referenceLine(lines, 0));
        FUZZ_CHECK(sheet.questionnaireName.view() == referenceLine(lines, 1));
        const ShortString* tail[] = {&sheet.startText, &sheet.endText, &sheet.helpCallsText,
                                     &sheet.answers};
        for (std::size_t i = 0; i < 4; ++i) {
            FUZZ_CHECK(tail[i]->view() == (read ? referenceLine(lines, 2 + i) : previous.str()));
        }
    } else if (read) {
        FUZZ_CHECK(matches);
        FUZZ_CHECK(boxes.shown.empty());
    } else {
        FUZZ_CHECK(boxes.shown.size() == 1);
    }
    if (!read) {
        return 0;
    }

    SheetView view = BuildSheetView(*state);
    const Tally tally = state->tally;
    FUZZ_CHECK(tally.good + tally.bad + tally.forgotten <= ProposalCount * count);
    FUZZ_CHECK(tally.helpCalls >= 0);
    FUZZ_CHECK(view.nom.view() == sheet.pupilName.view());
    const std::string report = markText(ComputeReportMark(count, tally));
    FUZZ_CHECK(report.size() == 5);
    const std::string proposed = markText(ComputeProposedMark(tally, GradingScale{}));
    FUZZ_CHECK(proposed.size() >= 5 && proposed.find('-') == std::string::npos);

    CheckingPrinter printer;
    FUZZ_CHECK(Corrige_Imprime(*state, context, printer));
    FUZZ_CHECK(printer.jobs == 1 && printer.ended == 1);
    FUZZ_CHECK(state->tally == tally);
    return 0;
}
