#include "test_session.h"

#include "ansi.h"
#include "paths.h"
#include "pupil_name.h"

#include <climits>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace talora::taker {

namespace {

std::string absolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') {
        return path;
    }
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return path;
    }
    std::string full(resolved);
    std::free(resolved);
    return full;
}

std::string quoted(std::string_view name) {
    return "« " + std::string(name) + " »";
}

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
    test.folder = std::string(folder.substr(0, folder.empty() ? 0 : folder.size() - 1));
    if (test.folder.empty()) {
        test.folder = "/";
    }
    test.displayName = std::string(fileNamePart(test.path));
    HostFileSystem files;
    auto file = files.openForReading(test.path);
    if (!file) {
        return "Le questionnaire " + quoted(test.displayName) + " ne peut pas être ouvert.";
    }
    std::vector<QuestionRecord> records(MaxQuestions);
    const RecordsResult read = readQuestionRecords(*file, records);
    file->close();
    switch (read.outcome) {
    case RecordsRead::Unreadable:
        return "Le fichier " + quoted(test.displayName) +
               " n'est pas un questionnaire lisible (sa taille n'est pas celle d'un nombre "
               "entier de questions).";
    case RecordsRead::Empty:
        return "Le questionnaire " + quoted(test.displayName) + " est vide.";
    case RecordsRead::Read:
        break;
    }
    records.resize(read.count);
    test.records = std::move(records);
    const auto ansiName = utf8ToAnsi(test.displayName);
    if (!ansiName || !fitsShortString(*ansiName)) {
        return "Le nom du fichier " + quoted(test.displayName) +
               " ne peut pas être écrit dans un fichier de réponses : renommez-le avec des "
               "lettres sans symboles.";
    }
    test.questionnaireName = *ansiName;
    std::string bytes;
    for (const auto& r : test.records) {
        bytes.append(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
    }
    test.contentHash = contentHash(bytes);
    return test;
}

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
        if (!p.writtenFile && p.questionnairePath == test_.path &&
            p.contentHash == test_.contentHash && p.questionCount == questionCount() &&
            AnsiUpperCase(p.pupilName) == AnsiUpperCase(ansiName)) {
            latest = std::move(p);
        }
    }
    return latest;
}

void TestSession::start(std::string ansiName) {
    const SheetTime now = ports_.clock.now();
    pass_ = JournaledPass{};
    pass_.questionnairePath = test_.path;
    pass_.contentHash = test_.contentHash;
    pass_.questionCount = questionCount();
    pass_.pupilName = std::move(ansiName);
    pass_.startText = sheetTimeText(now);
    pass_.answers.assign(questionCount(), 0);
    journal_ =
        JournalFile::create(ports_.journalFolder, journalStem(now, answerFileBase(pass_.pupilName)),
                            journalHeader(pass_));
    journalWorks_ = journal_ != nullptr;
    if (journal_) {
        pass_.journalPath = journal_->path();
    }
    stage_ = Stage::Running;
}

void TestSession::resume(const JournaledPass& pass) {
    pass_ = pass;
    pass_.answers.resize(questionCount(), 0);
    if (pass_.current >= questionCount()) {
        pass_.current = 0;
    }
    journal_ = JournalFile::reopen(pass.journalPath);
    journalWorks_ = journal_ != nullptr;
    stage_ = Stage::Running;
}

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

bool TestSession::syncJournalFileSystem() {
    unsynced_ = false;
    if (!journal_ || !journal_->syncFileSystem()) {
        journalWorks_ = false;
    }
    return journalWorks_;
}

bool TestSession::syncJournal() {
    if (unsynced_) {
        unsynced_ = false;
        if (!journal_ || !journal_->sync()) {
            journalWorks_ = false;
        }
    }
    return journalWorks_;
}

bool TestSession::isTicked(std::size_t question, int proposal) const {
    return question < pass_.answers.size() && proposal >= 1 && proposal <= ProposalCount &&
           (pass_.answers[question] >> (proposal - 1) & 1) != 0;
}

void TestSession::toggle(std::size_t question, int proposal) {
    if (stage_ != Stage::Running || question >= questionCount() || proposal < 1 ||
        proposal > ProposalCount) {
        return;
    }
    pass_.answers[question] =
        static_cast<std::uint8_t>(pass_.answers[question] ^ (1u << (proposal - 1)));
    record("set " + std::to_string(question + 1) + " " + std::to_string(pass_.answers[question]));
}

void TestSession::setTicks(std::size_t question, std::uint8_t ticks) {
    if (stage_ != Stage::Running || question >= questionCount() ||
        pass_.answers[question] == ticks) {
        return;
    }
    pass_.answers[question] = ticks;
    record("set " + std::to_string(question + 1) + " " + std::to_string(ticks));
}

void TestSession::keepOrder(const PupilOrder& order) {
    if (stage_ != Stage::Running || order.questions.size() != questionCount() ||
        order.proposals.size() != questionCount()) {
        return;
    }
    std::string line = "order";
    for (const std::size_t q : order.questions) {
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
    ++pass_.helpCalls;
    record("help " + std::to_string(pass_.helpCalls));
}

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
    sheet.endText = pass_.endText.value_or(std::string());
    sheet.helpCallsText = std::to_string(pass_.helpCalls);
    sheet.answers = std::string(pass_.answers.begin(), pass_.answers.end());
    return sheet;
}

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
    record("written " + toHex(*pass_.writtenFile));
    syncJournal();
    stage_ = Stage::HandedIn;
    return {true, *pass_.writtenFile, {}};
}

Recovered recoverFromJournal(const std::string& journalPath, const std::string& folder,
                             AnswerOutput& output) {
    std::ifstream in(journalPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const auto pass = in ? parseJournal(text.str()) : std::nullopt;
    if (!pass) {
        return {false, {}, "Le journal " + quoted(journalPath) + " est illisible."};
    }
    AnswerSheet sheet;
    const auto questionnaireName = utf8ToAnsi(fileNamePart(pass->questionnairePath));
    sheet.pupilName = pass->pupilName;
    sheet.questionnaireName = questionnaireName.value_or(std::string());
    sheet.startText = pass->startText;
    if (pass->endText) {
        sheet.endText = *pass->endText;
    } else {
        struct stat st {};
        std::tm tm{};
        if (::stat(journalPath.c_str(), &st) == 0 && localtime_r(&st.st_mtime, &tm) != nullptr) {
            sheet.endText = sheetTimeText(
                {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec});
        }
    }
    sheet.helpCallsText = std::to_string(pass->helpCalls);
    sheet.answers = std::string(pass->answers.begin(), pass->answers.end());
    const auto bytes = answerFileBytes(sheet);
    if (!bytes || !questionnaireName) {
        return {false,
                {},
                "Le journal " + quoted(journalPath) +
                    " ne donne pas un fichier de "
                    "réponses valable."};
    }
    std::string target = folder;
    if (target.empty()) {
        const std::string_view part = folderPart(pass->questionnairePath);
        target = std::string(part.substr(0, part.empty() ? 0 : part.size() - 1));
    }
    while (target.size() > 1 && target.back() == '/') {
        target.pop_back();
    }
    if (target.empty()) {
        target = ".";
    }
    auto written = output.writeNew(target, answerFileBase(pass->pupilName), *bytes);
    if (const auto* failure = std::get_if<WriteFailure>(&written)) {
        // For the teacher at the command line: no button to press again.
        return {false, {}, writeFailureReason(*failure, target, "est introuvable")};
    }
    const std::string& name = std::get<std::string>(written);
    if (!pass->writtenFile) {
        if (auto journal = JournalFile::reopen(journalPath)) {
            journal->append("written " + toHex(name));
        }
    }
    return {true, target + "/" + name, {}};
}

} // namespace talora::taker
