/*
 * Carries one pupil's test from the questionnaire to the answer file, and makes that file again
 * from a journal. openTest loads and hashes the records; start or resume then puts the session in
 * the Running stage, outside which the changes to a pass are ignored. Each change updates pass_
 * first and then goes through record to the journal, whose failures only clear journalWorks_ and
 * do not stop the test. handIn writes the answer file and closes the session to further changes.
 * recoverFromJournal works without a session: it checks a journal against its questionnaire before
 * it writes a sheet.
 */
#include "test_session.h"

#include "ansi.h"
#include "paths.h"
#include "pupil_name.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <tuple>

namespace talora::taker {

namespace {

// A path that starts with "/" is kept as it is, links included. A relative one goes through
// realpath, which needs the file to exist; when that fails the path comes back as typed, and the
// failure shows when the file is opened.
std::string absolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') {
        return path;
    }
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return path;
    }
    std::string full(resolved);
    // realpath allocated this buffer because it was given a null one, so it must be freed here.
    std::free(resolved);
    return full;
}

std::string inQuotes(std::string_view name) {
    return "« " + std::string(name) + " »";
}

// Turns JJ/MM/AAAA HH:MM:SS into AAAAMMJJ-HHMMSS-base: with the year first, journal names sorted
// as text are also sorted by start time. The offsets rely on sheetTimeText padding every field to
// its full width.
std::string journalStem(const SheetTime& t, std::string_view base) {
    std::string stem = sheetTimeText(t); // JJ/MM/AAAA HH:MM:SS
    std::string sortable = stem.substr(6, 4) + stem.substr(3, 2) + stem.substr(0, 2) + "-" +
                           stem.substr(11, 2) + stem.substr(14, 2) + stem.substr(17, 2);
    return sortable + "-" + std::string(base);
}

} // namespace

std::variant<TestFile, std::string> openTest(const std::string& path) {
    TestFile test;
    test.path = absolutePath(path);
    const std::string_view folder = folderPart(test.path);
    // Drops the closing slash that folderPart leaves on the folder. For a file at the root nothing
    // remains, and the test below puts "/" back.
    test.folder = std::string(folder.substr(0, folder.empty() ? 0 : folder.size() - 1));
    if (test.folder.empty()) {
        test.folder = "/";
    }
    test.displayName = std::string(fileNamePart(test.path));
    HostFileSystem files;
    auto file = files.openForReading(test.path);
    if (!file) {
        return "Le questionnaire " + inQuotes(test.displayName) + " ne peut pas être ouvert.";
    }
    // The reader fills a buffer sized for the largest questionnaire; it is cut to the number of
    // records read once the outcome is known to be good.
    std::vector<QuestionRecord> records(MaxQuestions);
    const RecordsResult read = readQuestionRecords(*file, records);
    file->close();
    switch (read.outcome) {
    case RecordsRead::Unreadable:
        return "Le fichier " + inQuotes(test.displayName) +
               " n'est pas un questionnaire lisible (sa taille n'est pas celle d'un nombre "
               "entier de questions).";
    case RecordsRead::Empty:
        return "Le questionnaire " + inQuotes(test.displayName) + " est vide.";
    case RecordsRead::Read:
        break;
    }
    records.resize(read.count);
    test.records = std::move(records);
    const auto ansiName = utf8ToAnsi(test.displayName);
    // The name is copied into every answer sheet, so one that the code page or a short string
    // cannot hold is refused now rather than at the hand-in.
    if (!ansiName || !fitsShortString(*ansiName)) {
        return "Le nom du fichier " + inQuotes(test.displayName) +
               " ne peut pas être écrit dans un fichier de réponses : renommez-le avec des "
               "lettres sans symboles.";
    }
    test.questionnaireName = *ansiName;
    // The hash covers the raw bytes of the records in file order. A questionnaire changed under
    // the same name thus no longer matches its old journals in unfinishedPass and implausible.
    std::string bytes;
    for (const auto& r : test.records) {
        bytes.append(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
    }
    test.contentHash = contentHash(bytes);
    return test;
}

// Gives the slots, from 1, whose text is not empty, in ascending order: texts in slots 1, 2 and 4
// give {1, 2, 4}. orderOf compares sorted lists with this one, so the ascending order must stay.
std::vector<int> shownProposals(const QuestionRecord& record) {
    std::vector<int> shown;
    for (int k = 1; k <= ProposalCount; ++k) {
        if (!record.proposalText(k).empty()) {
            shown.push_back(k);
        }
    }
    return shown;
}

TestSession::TestSession(TestFile test, TakerPorts ports)
    : test_(std::move(test)), ports_(std::move(ports)) {}

std::optional<JournaledPass> TestSession::unfinishedPass(std::string_view ansiName) const {
    if (ports_.journalFolder.empty()) {
        return std::nullopt;
    }
    std::optional<JournaledPass> latest;
    for (auto& p : readJournals(ports_.journalFolder)) {
        // A pass belongs here when path, content and question count all agree and the names differ
        // at most in case. The seal is not looked at, so a journal that cannot be resumed may be
        // returned too; refusalToResume puts the reason into words.
        if (!p.writtenFile && p.questionnairePath == test_.path &&
            p.contentHash == test_.contentHash && p.questionCount == questionCount() &&
            AnsiUpperCase(p.pupilName) == AnsiUpperCase(ansiName)) {
            // readJournals lists the oldest first, so each later match replaces the one before.
            latest = std::move(p);
        }
    }
    return latest;
}

std::vector<TestSession::HandedInSheet>
TestSession::handedInSheets(std::string_view ansiName) const {
    std::vector<HandedInSheet> sheets;
    const std::string wanted = foldPupilName(ansiName);
    std::error_code ec;
    std::vector<std::string> names;
    // The error_code forms keep a folder that cannot be read from throwing: the loop ends, and the
    // names found so far are used.
    for (std::filesystem::directory_iterator it(test_.folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The extension counts in either case, and a file called just ".REP" is left out by the
        // length test.
        if (name.size() > 4 && asciiUpper(name.substr(name.size() - 4)) == ".REP" &&
            it->is_regular_file(ec)) {
            names.push_back(name);
        }
    }
    // A directory gives its entries in no set order; sorting makes the result the same from one
    // call to the next.
    std::sort(names.begin(), names.end());
    HostFileSystem files;
    for (const auto& name : names) {
        AnswerSheet sheet;
        if (readSheetFile(files, answerFileInFolder(test_.folder + "/", name), test_.path, sheet) ==
                SheetRead::Read &&
            foldPupilName(sheet.pupilName.view()) == wanted) {
            sheets.push_back({name, sheet.endText.str()});
        }
    }
    return sheets;
}

// Begins a new pass with no ticks, on the first question. When no journal can be made the test
// runs all the same, with journalWorks_ false to tell of it.
void TestSession::start(std::string ansiName) {
    const SheetTime now = ports_.clock.now();
    pass_ = JournaledPass{};
    pass_.questionnairePath = test_.path;
    pass_.contentHash = test_.contentHash;
    pass_.questionCount = questionCount();
    pass_.pupilName = std::move(ansiName);
    pass_.startText = sheetTimeText(now);
    pass_.answers.assign(questionCount(), 0);
    // journalHeader reads pass_, so the path, hash, count, name and start time have to be set
    // before this call.
    journal_ =
        JournalFile::create(ports_.journalFolder, journalStem(now, answerFileBase(pass_.pupilName)),
                            journalHeader(pass_));
    journalWorks_ = journal_ != nullptr;
    if (journal_) {
        pass_.journalPath = journal_->path();
    }
    stage_ = Stage::Running;
}

// Takes up a journaled pass where it stopped. When reopen turns the journal down, the pass still
// runs from the state given, but its changes are no longer journaled and journalWorks_ is false.
void TestSession::resume(const JournaledPass& pass) {
    pass_ = pass;
    // toggle and setTicks check a question against questionCount() alone before indexing answers,
    // so there must be a byte for each question.
    pass_.answers.resize(questionCount(), 0);
    if (pass_.current >= questionCount()) {
        pass_.current = 0;
    }
    journal_ = JournalFile::reopen(pass.journalPath);
    journalWorks_ = journal_ != nullptr;
    stage_ = Stage::Running;
}

// Sends one line to the journal. Normally append waits for the disk; with deferSyncs_ the line is
// only written, and unsynced_ remembers that a sync is due. A failure clears journalWorks_, and a
// later success here does not set it again.
void TestSession::record(const std::string& line) {
    if (!journal_) {
        journalWorks_ = false;
    } else if (deferSyncs_) {
        unsynced_ = true;
        if (!journal_->write(line)) {
            journalWorks_ = false;
        }
    } else if (!journal_->append(line)) {
        journalWorks_ = false;
    }
}

// For many sessions at once: one call puts the lines of all journals on the same file system on
// the disk. Only this session's unsynced_ is cleared.
bool TestSession::syncJournalFileSystem() {
    unsynced_ = false;
    if (!journal_ || !journal_->syncFileSystem()) {
        journalWorks_ = false;
    }
    return journalWorks_;
}

// Does nothing unless lines were deferred, since append has already waited for the others. The
// flag is cleared before the attempt, so a failed sync is not tried again by the next call;
// journalWorks_ keeps the failure.
bool TestSession::syncJournal() {
    if (unsynced_) {
        unsynced_ = false;
        if (!journal_ || !journal_->sync()) {
            journalWorks_ = false;
        }
    }
    return journalWorks_;
}

// Slot k is bit k - 1 of the question's byte: 5 (binary 101) means that slots 1 and 3 are ticked.
// A question or slot out of range reads as not ticked.
bool TestSession::isTicked(std::size_t question, int proposal) const {
    return question < pass_.answers.size() && proposal >= 1 && proposal <= ProposalCount &&
           (pass_.answers[question] >> (proposal - 1) & 1) != 0;
}

void TestSession::toggle(std::size_t question, int proposal) {
    if (stage_ != Stage::Running || question >= questionCount() || proposal < 1 ||
        proposal > ProposalCount) {
        return;
    }
    // Flips one bit and leaves the others: with 5 held, toggling slot 3 gives 5 ^ 4 = 1. The
    // journal line carries the whole resulting byte, so the last "set" line of a question is
    // enough to know its answers.
    pass_.answers[question] =
        static_cast<std::uint8_t>(pass_.answers[question] ^ (1u << (proposal - 1)));
    record("set " + std::to_string(question + 1) + " " + std::to_string(pass_.answers[question]));
}

// Replaces all of a question's ticks in one step and one journal line; a byte equal to the present
// one adds no line.
void TestSession::setTicks(std::size_t question, std::uint8_t ticks) {
    if (stage_ != Stage::Running || question >= questionCount() ||
        pass_.answers[question] == ticks) {
        return;
    }
    pass_.answers[question] = ticks;
    record("set " + std::to_string(question + 1) + " " + std::to_string(ticks));
}

// Journals the order in which this pupil sees the test, for orderOf to give back after a resume.
// Both lists must have one entry per question, or nothing is kept. The answers are not touched, as
// they stay in the file's order.
void TestSession::keepOrder(const PupilOrder& order) {
    if (stage_ != Stage::Running || order.questions.size() != questionCount() ||
        order.proposals.size() != questionCount()) {
        return;
    }
    std::string line = "order";
    for (const std::size_t q : order.questions) {
        // The journal counts questions from 1 and pass_ from 0, so {2, 0, 1} is written "order 3 1
        // 2". Slots already count from 1 and are written unchanged below.
        line += " " + std::to_string(q + 1);
    }
    record(line);
    for (std::size_t q = 0; q < questionCount(); ++q) {
        std::string slots = "proposals " + std::to_string(q + 1);
        for (const int k : order.proposals[q]) {
            slots += " " + std::to_string(k);
        }
        record(slots);
    }
    pass_.questionOrder = order.questions;
    pass_.proposalOrders = order.proposals;
}

void TestSession::goTo(std::size_t question) {
    if (stage_ != Stage::Running || question >= questionCount() || question == pass_.current) {
        return;
    }
    pass_.current = question;
    record("at " + std::to_string(question + 1));
}

void TestSession::callForHelp() {
    if (stage_ != Stage::Running || pass_.helpCalls >= MaxHelpCalls) {
        return;
    }
    // The count goes up by exactly one per line. implausible refuses a journal whose help lines
    // skip or repeat a number, or go past MaxHelpCalls.
    ++pass_.helpCalls;
    record("help " + std::to_string(pass_.helpCalls));
}

// The questions come back numbered from 0 in the file's order, which may not be the order the
// pupil sees.
std::vector<std::size_t> TestSession::questionsWithoutTick() const {
    std::vector<std::size_t> none;
    for (std::size_t q = 0; q < pass_.answers.size(); ++q) {
        if (pass_.answers[q] == 0) {
            none.push_back(q);
        }
    }
    return none;
}

AnswerSheet TestSession::sheet() const {
    AnswerSheet sheet;
    sheet.pupilName = pass_.pupilName;
    sheet.questionnaireName = test_.questionnaireName;
    sheet.startText = pass_.startText;
    // Empty until handIn sets the end time.
    sheet.endText = pass_.endText.value_or(std::string());
    sheet.helpCallsText = std::to_string(pass_.helpCalls);
    // The bytes go in as they are, not as digits: ticks on slots 1 and 3 give one character of
    // code 5.
    sheet.answers = std::string(pass_.answers.begin(), pass_.answers.end());
    return sheet;
}

// Ends the pass and writes its answer file. Once handed in, another call reports success with the
// same file name and writes nothing. After a failure the stage is still Running, so the call can
// be repeated; each try takes and journals a new end time.
TestSession::HandIn TestSession::handIn() {
    if (stage_ != Stage::Running) {
        return {stage_ == Stage::HandedIn, pass_.writtenFile.value_or(std::string()), {}};
    }
    pass_.endText = sheetTimeText(ports_.clock.now());
    record("end " + *pass_.endText);
    syncJournal(); // the end on the disk before the answer file
    const auto bytes = answerFileBytes(sheet());
    if (!bytes) {
        // The name was checked when the pass began; nothing else can hold a line break.
        return {false, {}, "Le fichier de réponses ne peut pas être écrit : le nom est invalide."};
    }
    auto written = ports_.output.writeNew(test_.folder, answerFileBase(pass_.pupilName), *bytes);
    if (const auto* failure = std::get_if<WriteFailure>(&written)) {
        return {false, {}, writeFailureMessage(*failure, test_.folder)};
    }
    pass_.writtenFile = std::get<std::string>(written);
    // Written after the answer file exists: a crash in between leaves a pass that still counts as
    // unfinished, not one marked as handed in without a file. With this line in the journal,
    // unfinishedPass no longer offers the pass.
    record("written " + toHex(*pass_.writtenFile));
    syncJournal();
    stage_ = Stage::HandedIn;
    return {true, *pass_.writtenFile, {}};
}

// Gives the message that keeps a pass from being resumed, or nullopt for a sealed journal whose
// chain holds. The first part speaks to the pupil, the part after the blank line to the teacher,
// with the journal's path.
std::optional<std::string> refusalToResume(const JournaledPass& pass) {
    const std::string teacher =
        "\n\nPour le professeur : le journal est « " + pass.journalPath + " ». ";
    const std::string aside = "Mettez-le de côté pour que l'élève recommence le test.";
    switch (pass.seal) {
    case JournalSeal::Sealed:
        return std::nullopt;
    case JournalSeal::Broken:
        return "Le journal de ce test a été modifié en dehors de TALOXE (ligne " +
               std::to_string(pass.brokenLine) +
               ") : le test ne peut pas être repris. Préviens ton professeur." + teacher + aside;
    case JournalSeal::KeyMissing:
        return "La clé du journal de ce test est introuvable : le journal ne peut pas être "
               "vérifié, et le test ne peut pas être repris. Préviens ton professeur." +
               teacher + aside;
    // Leaves the switch for the message below. Such a journal cannot be resumed, though
    // recoverFromJournal accepts it with a warning.
    case JournalSeal::Unsealed:
        break;
    }
    return "Ce test a été commencé avec une version précédente de TALOXE : son journal ne peut "
           "pas être vérifié, et le test ne peut pas être repris. Préviens ton professeur." +
           teacher + "« taloxe --recover » en refait la feuille après vérification ; " + aside;
}

namespace {

bool earlier(const SheetTime& a, const SheetTime& b) {
    // tie compares from left to right, so a later field counts only when all those before it are
    // equal.
    return std::tie(a.year, a.month, a.day, a.hour, a.minute, a.second) <
           std::tie(b.year, b.month, b.day, b.hour, b.minute, b.second);
}

std::string folderOfPath(std::string_view path) {
    const std::string_view part = folderPart(path);
    std::string folder(part.substr(0, part.empty() ? 0 : part.size() - 1));
    return folder.empty() ? std::string(".") : folder;
}

// What in a journal no pass of this questionnaire could have written;
// nullopt when it holds up.
std::optional<std::string> implausible(const JournaledPass& pass, const TestFile& test) {
    const std::string questionnaire = inQuotes(test.path);
    // The counts are compared before the ticks are looked at: the loop below uses the same q for
    // the answers and for test.records, so both must have the same length.
    if (pass.questionCount > test.records.size()) {
        return "il compte " + std::to_string(pass.questionCount) + " questions, le questionnaire " +
               questionnaire + " n'en a que " + std::to_string(test.records.size()) + ".";
    }
    if (pass.questionCount != test.records.size() || pass.contentHash != test.contentHash) {
        return "le questionnaire " + questionnaire +
               " n'a pas les questions de ce test (c'est un autre questionnaire du même nom, ou "
               "il a changé depuis le test).";
    }
    for (std::size_t q = 0; q < pass.answers.size(); ++q) {
        for (int k = 1; k <= ProposalCount; ++k) {
            // Only non-empty proposals are shown, so a tick on an empty one cannot come from the
            // pupil. A byte of 4 has bit 2 set and asks whether slot 3 has text.
            if ((pass.answers[q] >> (k - 1) & 1) != 0 && test.records[q].proposalText(k).empty()) {
                return "la question " + std::to_string(q + 1) +
                       " porte une coche sur la "
                       "proposition " +
                       std::to_string(k) + ", qui est vide dans le questionnaire.";
            }
        }
    }
    if (!pass.nonsenseLines.empty()) {
        return "sa ligne " + std::to_string(pass.nonsenseLines.front()) +
               " n'est pas une action d'un test (une date qui n'en est pas une, une question ou "
               "une coche qui n'existe pas...).";
    }
    // Journal lines count from 1, so 0 here means that no help line was out of step.
    if (pass.helpOutOfStepLine != 0 || pass.helpCalls > MaxHelpCalls) {
        return "ses appels à l'aide ne peuvent pas venir d'un test (ligne " +
               std::to_string(pass.helpOutOfStepLine) + ") : un test les compte un à un, jusqu'à " +
               std::to_string(MaxHelpCalls) + ".";
    }
    return std::nullopt;
}

} // namespace

// Makes the answer file again from a journal alone. The seal, the questionnaire, the ticks, the
// times and an earlier hand-in are all checked before anything is written, so a refusal leaves
// both folder and journal as they were.
Recovered recoverFromJournal(const std::string& journalPath, const std::string& folder,
                             AnswerOutput& output, bool again) {
    const auto pass = readJournal(journalPath);
    if (!pass) {
        return {false, {}, "Le journal " + inQuotes(journalPath) + " est illisible.", {}};
    }
    const auto refuse = [&](const std::string& why) {
        return Recovered{
            false, {}, "Le journal " + inQuotes(journalPath) + " n'est pas pris : " + why, {}};
    };
    std::string note;
    switch (pass->seal) {
    case JournalSeal::Broken:
        return refuse("il a été modifié en dehors de TALOXE (ligne " +
                      std::to_string(pass->brokenLine) + ").");
    case JournalSeal::KeyMissing:
        return refuse("sa clé " + inQuotes(journalKeyPath(journalPath)) +
                      " est introuvable ou illisible : il ne peut pas être vérifié.");
    case JournalSeal::Unsealed:
        note = "Attention : ce journal vient d'une version précédente de TALOXE, sans sceau : rien "
               "ne garantit qu'il n'a pas été modifié.";
        break;
    case JournalSeal::Sealed:
        break;
    }

    // The questionnaire of the journal's name in the folder given, else the
    // one the journal names; the answer file goes beside the first or into
    // the folder given.
    std::string target = folder;
    // "/a/b//" becomes "/a/b"; the length test keeps a lone "/" from becoming empty, which would
    // mean that no folder was given.
    while (target.size() > 1 && target.back() == '/') {
        target.pop_back();
    }
    const std::string name(fileNamePart(pass->questionnairePath));
    std::string questionnaire = pass->questionnairePath;
    if (!target.empty()) {
        struct stat st {};
        const std::string there = target + "/" + name;
        if (!name.empty() && ::stat(there.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            questionnaire = there;
        }
    } else {
        target = folderOfPath(pass->questionnairePath);
    }
    // A journal path without a file name cannot be opened. The empty string stands for that
    // failure, and the refusal below then ends without a detail in brackets.
    const auto opened =
        name.empty() ? std::variant<TestFile, std::string>(std::string()) : openTest(questionnaire);
    if (const auto* failure = std::get_if<std::string>(&opened)) {
        return refuse("son questionnaire " + inQuotes(questionnaire) +
                      " ne peut pas être lu pour le vérifier" +
                      (failure->empty() ? std::string(".") : " (" + *failure + ")."));
    }
    const TestFile& test = std::get<TestFile>(opened);
    if (const auto why = implausible(*pass, test)) {
        return refuse(*why);
    }

    AnswerSheet sheet;
    sheet.pupilName = pass->pupilName;
    sheet.questionnaireName = test.questionnaireName;
    sheet.startText = pass->startText;
    const auto start = parseSheetTime(pass->startText);
    if (pass->endText) {
        sheet.endText = *pass->endText;
        const auto end = parseSheetTime(*pass->endText);
        // The times are compared only when both can be parsed.
        if (start && end && earlier(*end, *start)) {
            return refuse("il finit (" + *pass->endText + ") avant de commencer (" +
                          pass->startText + ").");
        }
    } else {
        // The journal's last change; never before the start (a clock set
        // back since).
        struct stat st {};
        std::tm tm{};
        // Without an end line, the time of the file's last change stands in for it. It has to be
        // read before the "written" line is appended further down, which changes that time.
        if (::stat(journalPath.c_str(), &st) == 0 && localtime_r(&st.st_mtime, &tm) != nullptr) {
            // tm counts years from 1900 and months from 0, so a tm_mon of 8 is month 9.
            const SheetTime changed{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                                    tm.tm_hour,        tm.tm_min,     tm.tm_sec};
            // With a start at 10:00:00 and a last change at 09:58:00, the end becomes 10:00:00.
            sheet.endText =
                start && earlier(changed, *start) ? pass->startText : sheetTimeText(changed);
        }
    }
    if (pass->writtenFile) {
        // A second sheet for the same pupil is made only on request, and the note then tells the
        // teacher of it.
        if (!again) {
            return refuse("ce test a déjà été remis (fichier " + inQuotes(*pass->writtenFile) +
                          "). Avec --again, sa feuille est refaite : les outils de la classe "
                          "verront alors deux feuilles de cet élève.");
        }
        note += std::string(note.empty() ? "" : "\n") + "Ce test avait déjà été remis (fichier " +
                inQuotes(*pass->writtenFile) +
                ") : les outils de la classe verront deux feuilles de cet élève.";
    }
    sheet.helpCallsText = std::to_string(pass->helpCalls);
    sheet.answers = std::string(pass->answers.begin(), pass->answers.end());
    const auto bytes = answerFileBytes(sheet);
    if (!bytes) {
        return refuse("il ne donne pas un fichier de réponses valable.");
    }
    auto written = output.writeNew(target, answerFileBase(pass->pupilName), *bytes);
    if (const auto* failure = std::get_if<WriteFailure>(&written)) {
        // For the teacher at the command line: no button to press again.
        return {false, {}, writeFailureReason(*failure, target, "est introuvable"), {}};
    }
    const std::string& fileName = std::get<std::string>(written);
    // Marks the pass as handed in, so that it is no longer offered for resuming and another
    // recovery needs again. A journal that already has such a line gets no second one. The answer
    // file counts as made even when the journal cannot be reopened.
    if (!pass->writtenFile) {
        if (auto journal = JournalFile::reopen(journalPath)) {
            journal->append("written " + toHex(fileName));
        }
    }
    return {true, target + "/" + fileName, {}, note};
}

} // namespace talora::taker
