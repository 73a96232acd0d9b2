/*
 * Turns scanned pages into sheets of read boxes, and those sheets into answer files. readScanFiles
 * passes each page through a series of checks and returns the accepted sheets along with events
 * explaining the pages left out. The teacher's corrections go through setBox and are stored per
 * page by keepDecisions, then set again by recallDecisions. answerSheetOf packs the boxes into one
 * byte a question, answersCutAt looks for bytes the file format would misread, and writeAnswerFile
 * puts the result under a name not yet used. A box's index must mean the same in boxes, in
 * setByTeacher and in the decisions file.
 */
#include "paper_reading.h"

#include "ansi.h"
#include "answer_file_name.h"
#include "atomic_save.h"
#include "file_failure_reason.h"
#include "host_io.h"
#include "numbers.h"
#include "paths.h"
#include "pending_file.h"
#include "scan_reading.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace talora {

namespace {

using scanning::BoxState;
using scanning::PageKind;

std::string inQuotes(std::string_view utf8) {
    return "« " + std::string(utf8) + " »";
}

// The pupil's name is in the ANSI code page inside the sheet code and is converted here, as titles
// are UTF-8.
std::string titleOf(const scanning::SheetCode& code) {
    std::string title = "Feuille " + integerText(code.sheet);
    if (!code.pupil.empty()) {
        title += " (" + ansiToUtf8(code.pupil) + ")";
    }
    return title;
}

} // namespace

// Notes such as a blank page do not count. A run can have failed and still hold sheets that were
// read.
bool ScanRun::failed() const {
    for (const auto& e : events) {
        if (e.kind == ReadingEvent::Kind::Problem) {
            return true;
        }
    }
    return false;
}

PaperQuestionnaire paperQuestionnaire(std::string path, std::vector<QuestionRecord> records) {
    PaperQuestionnaire q;
    // The name must be taken before path is moved into q, which may leave path empty.
    q.name = std::string(fileNamePart(path));
    q.path = std::move(path);
    q.records = std::move(records);
    // Fingerprint and layout are both computed from the records now held by q, so they always
    // describe the same questions.
    q.fingerprint = scanning::questionsFingerprint(q.records);
    q.layout = scanning::sheetLayout(q.records, scanning::Paper::A4);
    return q;
}

// A refused page or file adds an event and the loop goes on, so one bad scan does not stop the
// others. The order of the checks matters: each relies on what the previous ones established.
ScanRun readScanFiles(const PaperQuestionnaire& questionnaire,
                      const std::vector<std::string>& scans, bool keepImages,
                      const std::function<void(int, int)>& progress) {
    ScanRun run;
    std::map<int, std::string> seen; // sheet number: where it was read
    const auto problem = [&](const std::string& text) {
        run.events.push_back({ReadingEvent::Kind::Problem, text});
    };
    int done = 0;
    std::string missing;
    const scanning::ScanReading* reading = scanning::scanReading(&missing);
    for (const auto& scan : scans) {
        // Without a reading module, each scan gets the same reason from missing, so every file
        // still has its event.
        auto opened =
            reading != nullptr
                ? reading->open(scan)
                : std::variant<std::unique_ptr<scanning::ScanPages>, std::string>(missing);
        if (auto* reason = std::get_if<std::string>(&opened)) {
            problem(inQuotes(scan) + " : " + *reason);
            // Progress counts files that could not be opened too, so that it ends at the number of
            // scans.
            if (progress) {
                progress(++done, static_cast<int>(scans.size()));
            }
            continue;
        }
        const auto& file = std::get<std::unique_ptr<scanning::ScanPages>>(opened);
        const int pages = file->pageCount();
        for (int p = 0; p < pages; ++p) {
            const std::string where =
                pages > 1 ? inQuotes(scan) + ", page " + integerText(p + 1) : inQuotes(scan);
            const auto page = file->page(p);
            if (!page->error().empty()) {
                problem(where + " : " + page->error());
                continue;
            }
            const auto& found = page->found();
            if (found.kind == PageKind::Blank) {
                run.events.push_back(
                    {ReadingEvent::Kind::Note, where + " : page blanche, passée."});
                continue;
            }
            if (found.kind == PageKind::NoSheet) {
                problem(where +
                        " : ce n'est pas une feuille réponses (les quatre repères des coins "
                        "sont introuvables).");
                continue;
            }
            if (found.kind == PageKind::NoCode) {
                problem(where + " : le code de la feuille est illisible.");
                continue;
            }
            const auto code = scanning::parseCodeText(found.codeText);
            if (!code) {
                problem(where + " : ce code n'est pas celui d'une feuille réponses de TALOVUE.");
                continue;
            }
            // Names are compared without regard to ASCII case, so "TEST" and "test" are the same
            // questionnaire.
            if (asciiUpper(code->questionnaire) != asciiUpper(questionnaire.name)) {
                problem(where + " : cette feuille est celle du questionnaire " +
                        inQuotes(code->questionnaire) + ", pas de " + inQuotes(questionnaire.name) +
                        ".");
                continue;
            }
            // The boxes are looked for at the places of this questionnaire's layout; a sheet
            // printed from other records could be read against the wrong questions.
            if (code->fingerprint != questionnaire.fingerprint) {
                problem(where + " : cette feuille a été imprimée pour une autre version de " +
                        inQuotes(questionnaire.name) +
                        " (questions ou réponses changées depuis) : elle n'est pas lue.");
                continue;
            }
            const std::string title = titleOf(*code);
            // Sheet numbers are remembered across all the scans of the run, and the first copy
            // read is the one kept. A page refused by an earlier check does not reserve its
            // number.
            if (const auto before = seen.find(code->sheet); before != seen.end()) {
                problem(where + " : " + title + " a déjà été lue (" + before->second +
                        ") : elle n'est pas écrite deux fois.");
                continue;
            }
            seen.emplace(code->sheet, where);
            ScannedSheet sheet;
            sheet.code = *code;
            sheet.title = title;
            sheet.where = where;
            sheet.found = found;
            sheet.boxes = page->boxes(questionnaire.layout);
            // Must have one entry per box, since setBox and keepDecisions use the same index in
            // both vectors.
            sheet.setByTeacher.assign(sheet.boxes.size(), false);
            sheet.pageKey = page->key(questionnaire.fingerprint);
            if (keepImages) {
                // Enough to see every mark, small enough for a whole class's
                // scan in memory.
                sheet.image = page->fitted(ReviewImageSide, &sheet.imageScale);
            }
            run.sheets.push_back(std::move(sheet));
        }
        if (progress) {
            progress(++done, static_cast<int>(scans.size()));
        }
    }
    return run;
}

// An index out of range throws from at() before anything changes. The measured darkness is left as
// it was, so it can still be shown beside the decision.
void setBox(ScannedSheet& sheet, std::size_t box, bool ticked) {
    sheet.boxes.at(box).state = ticked ? BoxState::Ticked : BoxState::Empty;
    sheet.setByTeacher.at(box) = true;
}

int uncertainBoxes(const ScannedSheet& sheet) {
    int count = 0;
    for (const auto& b : sheet.boxes) {
        count += b.state == BoxState::Uncertain ? 1 : 0;
    }
    return count;
}

std::string uncertainLine(const ScannedSheet& sheet, const scanning::BoxReading& box) {
    return sheet.title + " : question " + integerText(box.box.question) + ", proposition " +
           integerText(box.box.number) + " : incertaine (noirceur " +
           integerText(static_cast<int>(std::lround(box.darkness * 100))) + " %)";
}

// Cancelled boxes never count, and uncertain ones only under the Ticked policy. Ask gives the same
// result as Empty here, so a caller using it must deal with uncertain boxes first.
AnswerSheet answerSheetOf(const PaperQuestionnaire& questionnaire, const ScannedSheet& sheet,
                          UncertainBoxes policy, const SheetTime& now) {
    // One zero byte per question, so that a question without a tick still holds its place.
    std::string answers(questionnaire.records.size(), '\0');
    for (const auto& b : sheet.boxes) {
        const bool ticked = b.state == BoxState::Ticked ||
                            (b.state == BoxState::Uncertain && policy == UncertainBoxes::Ticked);
        if (ticked) {
            // Questions and proposals count from 1. Ticking proposals 1 and 3 of question 3 sets
            // bits 0 and 2 of answers[2], which makes 5.
            answers[static_cast<std::size_t>(b.box.question - 1)] |=
                static_cast<char>(1U << (b.box.proposal - 1));
        }
    }
    AnswerSheet out;
    out.pupilName = sheet.code.pupil.empty()
                        ? ShortString("Feuille " + integerText(sheet.code.sheet))
                        : ShortString(sheet.code.pupil);
    out.questionnaireName = ShortString(ansi(questionnaire.name));
    // Paper gives no start or end of its own, so both texts receive the moment passed in.
    const std::string moment = sheetTimeText(now);
    out.startText = ShortString(moment);
    out.endText = ShortString(moment);
    out.helpCallsText = ShortString("0");
    out.answers = ShortString(answers);
    return out;
}

std::optional<int> answersCutAt(const AnswerSheet& sheet) {
    const std::string_view answers = sheet.answers.view();
    for (std::size_t q = 0; q < answers.size(); ++q) {
        // These ticks happen to form control characters: proposals 1, 3 and 4 give 1 + 4 + 8 = 13,
        // a carriage return, and proposals 2, 4 and 5 give 2 + 8 + 16 = 26, the old end-of-file
        // mark. The first such question is returned, counted from 1.
        if (answers[q] == '\r' || answers[q] == '\x1a') {
            return static_cast<int>(q + 1);
        }
    }
    return std::nullopt;
}

// The question must lie within the answers, as the result of answersCutAt does. Bits are tested by
// proposal, but the message lists the boxes' number.
std::string answersCutMessage(const ScannedSheet& sheet, const AnswerSheet& answers, int question) {
    const auto byte =
        static_cast<unsigned char>(answers.answers.view()[static_cast<std::size_t>(question - 1)]);
    std::string ticked;
    std::vector<int> numbers;
    for (const auto& b : sheet.boxes) {
        if (b.box.question == question && (byte & (1U << (b.box.proposal - 1))) != 0) {
            numbers.push_back(b.box.number);
        }
    }
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        // Joins the numbers as in a sentence: 1, 3 and 4 become "1, 3 et 4".
        ticked += (i == 0 ? "" : i + 1 == numbers.size() ? " et " : ", ") + integerText(numbers[i]);
    }
    return sheet.title + " : à la question " + integerText(question) + ", les cases " + ticked +
           " cochées s'écrivent dans le fichier de réponses comme une fin de ligne : les "
           "questions suivantes s'y liront sans case cochée.";
}

WrittenFile writeAnswerFile(const std::string& folder, const AnswerSheet& sheet) {
    const auto bytes = answerFileBytes(sheet);
    if (!bytes) {
        return {{}, "le nom de l'élève ne peut pas être écrit dans un fichier de réponses"};
    }
    const auto failure = [&](int error) {
        return WrittenFile{{},
                           "le fichier de réponses n'a pas pu être écrit dans " + inQuotes(folder) +
                               " : " + fileFailureReason(error)};
    };
    const std::string base = answerFileBase(sheet.pupilName.view());
    auto file = hostio::PendingFile::create(folder + "/" + answerFileName(base, 1));
    if (!file) {
        return failure(errno);
    }
    // The content is flushed to disk before the file gets its final name, so that a crash cannot
    // leave that name on incomplete data.
    if (!file->write(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()) ||
        ::fsync(file->fd()) != 0) {
        // Read before discard, whose own system calls could change errno.
        const int error = file->error() != 0 ? file->error() : errno;
        file->discard();
        return failure(error);
    }
    // An existing file is never replaced: when a name is taken, as with two pupils of the same
    // name, the next number is tried.
    for (int n = 1; n < 10000; ++n) {
        const std::string name = answerFileName(base, n);
        switch (file->placeAsNew(folder + "/" + name)) {
        case hostio::PendingFile::NewName::Placed:
            // The new name is an entry of the folder, which needs its own flush to survive a
            // crash.
            hostio::syncFolder(folder);
            return {name, {}};
        case hostio::PendingFile::NewName::Taken:
            continue;
        case hostio::PendingFile::NewName::Failed:
            return failure(file->error());
        }
    }
    // Reached only when all 9999 names are taken.
    file->discard();
    return failure(EEXIST);
}

SheetTime localTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, so 125 and 0 mean January 2025.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
}

std::string decisionsFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // The XDG rules ask for absolute paths, so a relative value is ignored and HOME is tried. When
    // neither serves, the empty result turns keeping and recalling off.
    if (state != nullptr && state[0] == '/') {
        return std::string(state) + "/talora/talovue/copies";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/.local/state/talora/talovue/copies";
    }
    return {};
}

int recallDecisions(const std::string& folder, ScannedSheet& sheet) {
    if (folder.empty() || sheet.pageKey.empty()) {
        return 0;
    }
    // A page without a decisions file needs no special case: the stream fails to open and the loop
    // reads nothing.
    std::ifstream in(folder + "/" + sheet.pageKey);
    std::string line;
    int recalled = 0;
    // One box a line: its place in the layout, then 1 (ticked) or 0.
    while (std::getline(in, line)) {
        const auto blank = line.find(' ');
        if (blank == std::string::npos) {
            continue;
        }
        const auto box = parseInteger<int>(std::string_view(line).substr(0, blank));
        const std::string_view value = std::string_view(line).substr(blank + 1);
        // A line that does not fit the sheet is skipped and the rest still counts. "12 1" ticks
        // box 12, while "12 2" or an index past the last box is ignored.
        if (!box.ok() || box.value < 0 ||
            static_cast<std::size_t>(box.value) >= sheet.boxes.size() ||
            (value != "0" && value != "1")) {
            continue;
        }
        // Going through setBox marks the box as the teacher's, so the next keepDecisions, which
        // rewrites the whole file, does not lose it.
        setBox(sheet, static_cast<std::size_t>(box.value), value == "1");
        ++recalled;
    }
    return recalled;
}

bool keepDecisions(const std::string& folder, const ScannedSheet& sheet) {
    if (folder.empty() || sheet.pageKey.empty()) {
        return false;
    }
    std::string text;
    for (std::size_t i = 0; i < sheet.boxes.size(); ++i) {
        if (sheet.setByTeacher[i]) {
            text += integerText(i) + (sheet.boxes[i].state == BoxState::Ticked ? " 1\n" : " 0\n");
        }
    }
    // Nothing decided counts as success, and neither folder nor file is made.
    if (text.empty()) {
        return true;
    }
    // Mode 0700 leaves the folder open to the user's own account only.
    if (!hostio::makeFolders(folder, 0700)) {
        return false;
    }
    return saveFileAtomically(folder + "/" + sheet.pageKey, text, false).saved;
}

} // namespace talora
