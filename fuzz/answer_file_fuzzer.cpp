// The answer-file reader over any bytes: the six lines must be those of the
// line rules written a second time (reference_lines.h), the match rule must
// decide, a close that fails after a whole read must not fail it (closing a
// file opened for reading loses nothing), and the counts, both marks and
// every line of the report of what was read must be those of the rules
// written a second time (reference_report.h, the marks' exact model).
//
// Input: one byte for the chunk size, one for where a read fails (0: never),
// one whose low five bits give the questionnaire's question count and whose
// top bit makes the close fail, then the file.
#include "answer_sheet_file.h"
#include "correction_report.h"
#include "fuzz_support.h"
#include "marking/marks.h"
#include "marking/messages.h"
#include "marking/tally.h"
#include "reference_lines.h"
#include "reference_report.h"

#include <algorithm>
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
    const int count = 1 + (input.option & 0x1F) % MaxQuestions;
    const bool failClose = (input.option & 0x80) != 0;

    MemoryFileSystem files;
    files.delivery = {chunk, failAt, failClose};
    files.files["/classe/PUPIL.REP"] = bytes;
    CountingBoxes boxes;
    ReviewContext context{boxes, files, "talovue"};
    auto state = std::make_unique<ReviewState>();
    state->questionnaire.path = "/classe/GÉO.QCM";
    state->questionnaire.count = static_cast<std::uint8_t>(count);
    // The questionnaire: question i has the text "Qi" and proposals "i.k", of
    // which every third is correct.
    std::string records;
    for (int i = 0; i < count; ++i) {
        std::string record(QuestionRecordSize, '\0');
        const std::string question = "Q" + std::to_string(i + 1);
        record[0] = static_cast<char>(question.size());
        record.replace(1, question.size(), question);
        for (int k = 1; k <= ProposalCount; ++k) {
            const std::size_t at = 474 + 110 * static_cast<std::size_t>(k - 1);
            const std::string text = std::to_string(i + 1) + "." + std::to_string(k);
            record[at] = static_cast<char>(text.size());
            record.replace(at + 1, text.size(), text);
            record[at + 109] = ((i * 3 + k) % 3 == 0);
        }
        std::memcpy(state->questionnaire.records[static_cast<std::size_t>(i)].bytes.data(),
                    record.data(), QuestionRecordSize);
        records += record;
    }
    state->answerFileName = "PUPIL.REP";
    const ShortString previous = "previous sheet";
    state->sheet = {previous, previous, previous, previous, previous, previous};

    const bool read = ReadAnswerSheet(*state, context);

    const auto lines = referenceLines(bytes);
    const AnswerSheet& sheet = state->sheet;
    // The host name "GÉO.QCM" in the code page, for the match rule.
    const bool matches = upperAscii(referenceLine(lines, 1)) == "G\xC9O.QCM";
    // An answer file is not read past MaxAnswerFileBytes: lines 1 and 2 (and
    // 3 to 6 when they match) that end beyond are refused as too large. Lines
    // that end right at the limit may tip either way, by the byte looked at
    // after the last one (an LF after a CR, or a Ctrl-Z).
    const auto endOf = [&](std::size_t i) {
        return i < lines.size() ? lines[i].endOffset : std::min(bytes.find('\x1a'), bytes.size());
    };
    const std::size_t needed = matches ? endOf(5) : endOf(1);
    const bool tooLarge = endOf(1) > MaxAnswerFileBytes || needed > MaxAnswerFileBytes;
    const bool saidTooLarge = boxes.shown.size() == 1 && boxes.shown[0] == text::AnswerFileTooLarge;
    if (failAt > bytes.size() && tooLarge) {
        FUZZ_CHECK(!read && saidTooLarge);
        return 0;
    }
    if (failAt > bytes.size() && saidTooLarge) {
        FUZZ_CHECK(endOf(1) == MaxAnswerFileBytes || needed == MaxAnswerFileBytes);
        return 0;
    }
    if (failAt > bytes.size()) {
        // A sheet that names another questionnaire is refused, one that
        // matches is read, whatever its close.
        FUZZ_CHECK(read == matches);
        FUZZ_CHECK(boxes.shown.size() == (read ? 0u : 1u));
        if (!read) {
            FUZZ_CHECK(boxes.shown[0] == (matches ? text::OpenAnswerFileFailed : text::Mismatch));
        }
        FUZZ_CHECK(sheet.pupilName.view() == referenceLine(lines, 0));
        FUZZ_CHECK(sheet.questionnaireName.view() == referenceLine(lines, 1));
        const ShortString* tail[] = {&sheet.startText, &sheet.endText, &sheet.helpCallsText,
                                     &sheet.answers};
        for (std::size_t i = 0; i < 4; ++i) {
            FUZZ_CHECK(tail[i]->view() == (matches ? referenceLine(lines, 2 + i) : previous.str()));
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
    const ReferenceCounts c =
        referenceCounts(records, count, sheet.answers.view(), sheet.helpCallsText.view());
    FUZZ_CHECK(tally.good == c.good && tally.bad == c.bad && tally.forgotten == c.forgotten &&
               tally.helpCalls == c.helpCalls);
    const model::Counts counts{c.good, c.bad, c.forgotten, c.helpCalls};
    FUZZ_CHECK(markText(ComputeReportMark(count, tally)) ==
               model::markText(model::reportMark(count, counts)));
    FUZZ_CHECK(markText(ComputeProposedMark(tally, GradingScale{})) ==
               model::markText(model::proposedMark(counts, model::Scale{})));

    CheckingPrinter printer;
    FUZZ_CHECK(Corrige_Imprime(*state, context, printer));
    FUZZ_CHECK(printer.jobs == 1 && printer.ended == 1);
    FUZZ_CHECK(state->tally == tally);
    const ReferenceSheet reference{referenceLine(lines, 0), referenceLine(lines, 1),
                                   referenceLine(lines, 2), referenceLine(lines, 3),
                                   referenceLine(lines, 4), referenceLine(lines, 5)};
    FUZZ_CHECK(printer.lines == referenceReport(records, count, reference));
    return 0;
}
