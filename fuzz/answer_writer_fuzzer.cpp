// The answer-file writer over any pass: what it writes reads back as the same
// pass, the answers up to the first byte 13 or 26 (which ends the line for
// every reader); what it refuses holds a line break in one of lines 1 to 5.
// The pupil's name as typed, when accepted, is one the writer takes, and its
// file name is letters and digits only. A date written reads back.
//
// Input: one byte whose low five bits give the question count; then the six
// lines, each a length byte and its bytes (missing ones are empty); what is
// left is the name as a pupil would type it (UTF-8 or not).
#include "answer_file.h"
#include "fuzz_support.h"
#include "pupil_name.h"
#include "questionnaire_records.h"

using namespace talora;
using namespace talora::fuzzing;

namespace {

std::string takeField(const std::uint8_t*& data, std::size_t& size) {
    if (size == 0) {
        return {};
    }
    const std::size_t length = std::min<std::size_t>(data[0], size - 1);
    std::string field(reinterpret_cast<const char*>(data + 1), length);
    data += 1 + length;
    size -= 1 + length;
    return field;
}

bool holdsLineBreak(std::string_view line) {
    return line.find_first_of(std::string_view("\r\n\x1a", 3)) != std::string_view::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const int count = 1 + (data[0] & 0x1F) % static_cast<int>(MaxQuestions);
    ++data;
    --size;
    AnswerSheet sheet;
    ShortString* lines[] = {&sheet.pupilName, &sheet.questionnaireName, &sheet.startText,
                            &sheet.endText,   &sheet.helpCallsText,     &sheet.answers};
    for (ShortString* line : lines) {
        *line = takeField(data, size);
    }
    const std::string typed(reinterpret_cast<const char*>(data), size);

    const auto bytes = answerFileBytes(sheet);
    const auto refused = unwritableLine(sheet);
    FUZZ_CHECK(bytes.has_value() != refused.has_value());
    if (refused) {
        FUZZ_CHECK(*refused >= 1 && *refused <= 5);
        FUZZ_CHECK(holdsLineBreak(lines[*refused - 1]->view()));
        for (int i = 0; i < *refused - 1; ++i) {
            FUZZ_CHECK(!holdsLineBreak(lines[i]->view()));
        }
    } else {
        // Read back as the reviewer reads it, in chunks of every size.
        MemoryFileSystem files;
        files.delivery.chunk = 1 + (size % 7);
        files.files["/classe/PUPIL.REP"] = *bytes;
        AnswerSheet read;
        const SheetRead outcome =
            readSheetFile(files, std::string("/classe/PUPIL.REP"), "/classe/X.QCM", read);
        FUZZ_CHECK(outcome != SheetRead::Unreadable && outcome != SheetRead::TooLarge);
        FUZZ_CHECK(read.pupilName == sheet.pupilName.view());
        FUZZ_CHECK(read.questionnaireName == sheet.questionnaireName.view());
        if (outcome == SheetRead::Read) {
            FUZZ_CHECK(read.startText == sheet.startText.view());
            FUZZ_CHECK(read.endText == sheet.endText.view());
            FUZZ_CHECK(read.helpCallsText == sheet.helpCallsText.view());
            const std::string_view answers = sheet.answers.view();
            const auto cut = answers.find_first_of(std::string_view("\r\x1a", 2));
            FUZZ_CHECK(read.answers == answers.substr(0, cut));
            // The class tools flag a sheet the line leaves short.
            const bool whole = read.answers.size() >= static_cast<std::size_t>(count);
            FUZZ_CHECK(whole || cut != std::string_view::npos ||
                       answers.size() < static_cast<std::size_t>(count));
        }
    }

    // The name a pupil types.
    const auto checked = taker::checkPupilName(typed);
    if (const auto* name = std::get_if<std::string>(&checked)) {
        FUZZ_CHECK(!name->empty() && name->size() <= 255);
        AnswerSheet pupil;
        pupil.pupilName = *name;
        FUZZ_CHECK(!unwritableLine(pupil));
        FUZZ_CHECK(name->front() != ' ' && name->back() != ' ');
        const std::string base = taker::answerFileBase(*name);
        FUZZ_CHECK(!base.empty() && base.size() <= taker::MaxBaseLength);
        for (const char c : base) {
            FUZZ_CHECK((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
        }
    } else {
        FUZZ_CHECK(!std::get<taker::NameRefused>(checked).message.empty());
    }

    // A date in the lines' form reads back as written.
    if (const auto time = parseSheetTime(sheet.startText.view())) {
        FUZZ_CHECK(sheetTimeText(*time) == sheet.startText.view());
    }
    return 0;
}
