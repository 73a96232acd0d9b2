#pragma once
// A pupil's pass through one questionnaire: the questionnaire as read, the
// ticks, the moves and the help calls, each one saved to the pass's journal
// at once, and the hand-in that writes the answer file.

#include "answer_output.h"
#include "clock.h"
#include "journal.h"
#include "pupil_order.h"
#include "questionnaire_records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace talora::taker {

struct TestFile {
    std::string path;              // host path, UTF-8, absolute
    std::string folder;            // its folder, no trailing "/"
    std::string displayName;       // file name, UTF-8
    std::string questionnaireName; // file name in the code page: line 2 of the answer file
    std::vector<QuestionRecord> records;
    std::uint64_t contentHash = 0;
};

// Reads the questionnaire (its first MaxQuestions questions); the French
// message when it cannot be used. The file is only read.
std::variant<TestFile, std::string> openTest(const std::string& path);

// The proposals a pupil sees: the slots (1 to 8) whose text is not empty.
std::vector<int> shownProposals(const QuestionRecord& record);

struct TakerPorts {
    Clock& clock;
    AnswerOutput& output;
    std::string journalFolder; // empty: no journal can be kept
};

inline constexpr int MaxHelpCalls = 32767;

class TestSession {
public:
    enum class Stage { Welcome, Running, HandedIn };

    TestSession(TestFile test, TakerPorts ports);

    [[nodiscard]] const TestFile& test() const { return test_; }
    [[nodiscard]] std::size_t questionCount() const { return test_.records.size(); }
    [[nodiscard]] Stage stage() const { return stage_; }
    [[nodiscard]] const JournaledPass& pass() const { return pass_; }
    // False once a journal line could not be written (the pass goes on).
    [[nodiscard]] bool journalWorks() const { return journalWorks_; }

    // From now on the journal's lines are written at once but put on the
    // disk by syncJournal(), which a caller that puts many passes on the disk
    // together calls before it takes the actions as done. The hand-in still
    // puts its lines on the disk itself.
    void deferSyncs() { deferSyncs_ = true; }
    [[nodiscard]] bool journalPending() const { return unsynced_; }
    // Puts the lines written so far on the disk; false when the journal
    // cannot be kept. Safe to call for different passes at once.
    bool syncJournal();
    // The same by putting the journal's whole file system on the disk, which
    // puts the other passes' journals there too: journalSynced() says so to them.
    bool syncJournalFileSystem();
    void journalSynced() { unsynced_ = false; }

    // The latest pass of this pupil (name compared with a-z folded) on this
    // questionnaire (same file, same content) that was not handed in,
    // whatever its seal: refusalToResume tells whether it may go on.
    [[nodiscard]] std::optional<JournaledPass> unfinishedPass(std::string_view ansiName) const;

    // The answer files of the questionnaire's folder already handed in under
    // this name, folded as the class tools fold it (letter case, accents,
    // blanks), in the order of their names.
    struct HandedInSheet {
        std::string fileName; // UTF-8
        std::string endText;  // line 4, Windows-1252
    };
    [[nodiscard]] std::vector<HandedInSheet> handedInSheets(std::string_view ansiName) const;

    // Starts a new pass now, or goes on with a journaled one (its start kept).
    void start(std::string ansiName);
    void resume(const JournaledPass& pass);

    [[nodiscard]] bool isTicked(std::size_t question, int proposal) const;
    void toggle(std::size_t question, int proposal); // proposal 1 to 8
    // Question (from 0) now holds these ticks (bit k - 1 for proposal k).
    void setTicks(std::size_t question, std::uint8_t ticks);
    // Keeps the pupil's own order in the journal (a new pass, before any action).
    void keepOrder(const PupilOrder& order);
    void goTo(std::size_t question); // from 0
    void callForHelp();
    // Questions (from 0) with no tick at all.
    [[nodiscard]] std::vector<std::size_t> questionsWithoutTick() const;

    struct HandIn {
        bool handedIn = false;
        std::string fileName; // the answer file's name, UTF-8
        std::string message;  // French, when not handed in
    };
    // Records the end and writes the answer file; on a failure the pass stays
    // open and can be handed in again.
    HandIn handIn();

    // The answer file's six lines as they would be written now.
    [[nodiscard]] AnswerSheet sheet() const;

private:
    void record(const std::string& line);

    TestFile test_;
    TakerPorts ports_;
    Stage stage_ = Stage::Welcome;
    JournaledPass pass_;
    std::unique_ptr<JournalFile> journal_;
    bool journalWorks_ = true;
    bool deferSyncs_ = false;
    bool unsynced_ = false;
};

// Why a journaled pass may not go on (French, for the pupil and the
// teacher): a journal changed outside TALOXE, without its key, or of an
// earlier version that cannot be checked; nullopt when it may.
std::optional<std::string> refusalToResume(const JournaledPass& pass);

// Makes the answer file of a journaled pass again (a teacher's recovery: a
// pass that could not be handed in, or a lost answer file), into folder or,
// when empty, the questionnaire's folder. The end is the one recorded, or the
// time of the journal's last action. The pass then counts as handed in.
//
// Nothing is written unless the journal holds up: its chain of digests, then
// against the questionnaire (the one of its name in folder, else the one it
// names): the same questions (count and content), ticks on proposals that
// are there, help calls a pass can make, dates that are dates and an end not
// before the start, and a pass not handed in yet (unless again: the class
// tools will then see two sheets). The answer file goes into folder or the
// questionnaire's own folder, nowhere else.
// The answer file's name, or the French message.
struct Recovered {
    bool written = false;
    std::string path;    // the answer file written, UTF-8
    std::string message; // French, when not written
    std::string note;    // French, a warning for the teacher when written
};
Recovered recoverFromJournal(const std::string& journalPath, const std::string& folder,
                             AnswerOutput& output, bool again = false);

} // namespace talora::taker
