/*
 * Takes passes of a questionnaire from start to hand-in on real files in a temporary folder, with
 * a clock that stands still until a test moves it. A session writes a journal as the pupil acts,
 * and handIn writes the answer file beside the questionnaire. The tests end sessions early, make
 * writes fail, kill the process or alter the journal, then check whether a new session or
 * recoverFromJournal may carry on. What passes from one session to the next is on disk: the
 * journal, its key and the class folder.
 */
#include "test_session.h"

#include "answer_file.h"
#include "sample_class.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace talora;
using namespace talora::taker;
using talora::testing::readText;
using talora::testing::TempFolder;

namespace {

// Stands in for the disk: writeNew writes nothing and returns the error set at that moment, so a
// test can take one session through several failures.
class FailingOutput final : public AnswerOutput {
public:
    int error = ENOSPC;
    std::variant<std::string, WriteFailure> writeNew(const std::string&, std::string_view,
                                                     std::string_view) override {
        return WriteFailure{error};
    }
};

// The folder is declared first because the paths below are built from it, and it is destroyed
// last. A session sees later changes of the clock, so the fixture must outlive its sessions.
struct TakerFixture {
    TempFolder folder;
    std::string classFolder = folder.prefix() + "TALORA";
    std::string qcm;
    FixedClock clock{SheetTime{2027, 1, 5, 9, 0, 7}};
    HostAnswerOutput output;
    std::string journals = folder.prefix() + "state/talora/taloxe";

    // Asking for more questions than the samples hold would add blank ones, as resize does.
    explicit TakerFixture(std::size_t questions = 3) {
        auto all = samples::geographyQuestions();
        all.resize(questions);
        qcm = folder.write("TALORA/GÉO.QCM", samples::questionnaireFile(all));
    }
    // Reads the questionnaire again at each call, as a new start of the program would; two
    // sessions of one fixture share the journals, not memory.
    TestSession session(AnswerOutput* other = nullptr) {
        auto test = openTest(qcm);
        // ASSERT_TRUE cannot be used in a function that returns a value. If the opening failed,
        // std::get below throws and the test fails there.
        EXPECT_TRUE(std::holds_alternative<TestFile>(test));
        return TestSession(std::get<TestFile>(std::move(test)),
                           TakerPorts{clock, other ? *other : output, journals});
    }
    // Reads an answer file back with the reader from answer_file.h, so the tests check that it can
    // be read and not just its bytes. On a failed read the test is marked failed and the sheet
    // comes back as it stands.
    AnswerSheet readSheet(const std::string& name) const {
        HostFileSystem files;
        AnswerSheet sheet;
        EXPECT_EQ(readSheetFile(files, classFolder + "/" + name, qcm, sheet), SheetRead::Read);
        return sheet;
    }
};

} // namespace

// Questions count from 0 and propositions from 1, each proposition being one bit. Question 0 keeps
// only proposition 2, byte 02; question 1 has no tick, byte 00; question 2 has 1 and 8, 01 + 80 =
// 81.
TEST(TestSession, AWholePassWritesTheSixLines) {
    TakerFixture f;
    auto s = f.session();
    EXPECT_EQ(s.questionCount(), 3u);
    EXPECT_EQ(s.test().questionnaireName, "G\xC9O.QCM");
    s.start("MARTIN \xC9lodie");
    s.toggle(0, 2);
    s.toggle(0, 3);
    s.toggle(0, 3); // untick
    s.callForHelp();
    s.goTo(2);
    s.toggle(2, 1);
    s.toggle(2, 8);
    s.callForHelp();
    EXPECT_EQ(s.questionsWithoutTick(), (std::vector<std::size_t>{1}));
    // The clock moves only now, so the third and fourth lines of the file must differ: the start
    // was taken at start(), the end at handIn().
    f.clock.set({2027, 1, 5, 9, 31, 59});
    const auto handIn = s.handIn();
    ASSERT_TRUE(handIn.handedIn) << handIn.message;
    EXPECT_EQ(handIn.fileName, "MARTINELODIE.REP");
    constexpr char expected[] = "MARTIN \xC9lodie\r\nG\xC9O.QCM\r\n05/01/2027 09:00:07\r\n"
                                "05/01/2027 09:31:59\r\n2\r\n\x02\x00\x81\r\n";
    // The answers hold a zero byte, at which a plain C string would end. The length comes from the
    // array instead, less its closing zero.
    EXPECT_EQ(readText(f.classFolder + "/MARTINELODIE.REP"),
              std::string(expected, sizeof expected - 1));
    EXPECT_EQ(s.stage(), TestSession::Stage::HandedIn);
    // Nothing else was left in the class folder (no temporary file).
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(f.classFolder)) {
        ++files;
    }
    // The questionnaire and the answer file.
    EXPECT_EQ(files, 2);
}

TEST(TestSession, AnExistingAnswerFileIsNeverReplaced) {
    TakerFixture f;
    f.folder.write("TALORA/ALICE.REP", "someone else's\r\n");
    f.folder.write("TALORA/ALICE2.REP", "another\r\n");
    auto s = f.session();
    s.start("Alice");
    s.toggle(1, 4);
    const auto handIn = s.handIn();
    ASSERT_TRUE(handIn.handedIn);
    // ALICE.REP and ALICE2.REP are taken, so the next free number is 3.
    EXPECT_EQ(handIn.fileName, "ALICE3.REP");
    EXPECT_EQ(readText(f.classFolder + "/ALICE.REP"), "someone else's\r\n");
    // Proposition 4 is bit 3, value 08. The length 3 is given because the text starts with a zero
    // byte.
    EXPECT_EQ(f.readSheet("ALICE3.REP").answers, std::string("\0\x08\0", 3));
}

TEST(TestSession, AFailedWriteKeepsThePassForAnotherTry) {
    TakerFixture f;
    FailingOutput failing;
    auto s = f.session(&failing);
    s.start("Bob");
    s.toggle(0, 1);
    struct Case {
        int error;
        const char* part;
    } cases[] = {{ENOSPC, "Le disque est plein"},
                 {EROFS, "est protégé en écriture"},
                 {EACCES, "est protégé en écriture"},
                 {EIO, "(erreur 5)"}};
    for (const auto& c : cases) {
        failing.error = c.error;
        const auto handIn = s.handIn();
        EXPECT_FALSE(handIn.handedIn);
        EXPECT_NE(handIn.message.find(c.part), std::string::npos) << handIn.message;
        EXPECT_NE(handIn.message.find("Tes réponses sont gardées"), std::string::npos);
        // Still Running, which is what lets the next round call handIn on the same session.
        EXPECT_EQ(s.stage(), TestSession::Stage::Running);
    }
    // The journal holds the pass: a new session offers it, and it hands in.
    auto again = f.session();
    // Found although the pass was started as "Bob": the case of letters does not count.
    const auto open = again.unfinishedPass("BOB");
    ASSERT_TRUE(open);
    again.resume(*open);
    EXPECT_TRUE(again.isTicked(0, 1));
    ASSERT_TRUE(again.handIn().handedIn);
    EXPECT_EQ(f.readSheet("BOB.REP").answers, std::string("\x01\0\0", 3));
}

TEST(TestSession, AnUnfinishedPassIsOfferedToTheSamePupilOnTheSameQuestionnaire) {
    TakerFixture f;
    {
        // The inner block ends the session without a hand-in, so what follows can come only from
        // the journal.
        auto s = f.session();
        s.start("MARTIN \xC9lodie");
        s.toggle(1, 2);
        s.goTo(1);
        s.callForHelp();
    } // the window closed without a hand-in
    // A later time than the start, so that the sheet shows which of its times comes from the
    // journal and which from the clock.
    f.clock.set({2027, 1, 5, 10, 15, 0});
    auto s = f.session();
    // The letter case of the whole code page is folded (Caps Lock, a capital
    // initial), not the accents: "Elodie" may be another pupil.
    const std::pair<const char*, bool> names[] = {
        {"MARTIN Elodie", false},   {"Autre", false},           {"martin \xC9LODIE", true},
        {"MARTIN \xE9lodie", true}, {"MARTIN \xC9LODIE", true}, {"martin \xE9lodie", true},
    };
    for (const auto& [name, offered] : names) {
        // Asking does not use the pass up: it is still offered after all these calls.
        EXPECT_EQ(s.unfinishedPass(name).has_value(), offered) << name;
    }
    const auto open = s.unfinishedPass("martin \xE9LODIE");
    ASSERT_TRUE(open);
    s.resume(*open);
    EXPECT_EQ(s.pass().current, 1u);
    s.toggle(2, 3);
    const auto handIn = s.handIn();
    ASSERT_TRUE(handIn.handedIn);
    const auto sheet = f.readSheet(handIn.fileName);
    // The name is the one typed at the start, not the spelling used to find the pass.
    EXPECT_EQ(sheet.pupilName, "MARTIN \xC9lodie");
    EXPECT_EQ(sheet.startText, "05/01/2027 09:00:07"); // the start is kept
    EXPECT_EQ(sheet.endText, "05/01/2027 10:15:00");
    EXPECT_EQ(sheet.helpCallsText, "1");
    // Proposition 2 of the second question was ticked before the window closed, proposition 3 of
    // the third after the resume: both sittings end up in one sheet.
    EXPECT_EQ(sheet.answers, std::string("\0\x02\x04", 3));
    // Handed in: not offered again; the journal stays.
    EXPECT_FALSE(f.session().unfinishedPass("MARTIN \xC9lodie"));
    EXPECT_TRUE(std::filesystem::exists(open->journalPath));
}

TEST(TestSession, AChangedQuestionnaireDoesNotTakeAnOldPass) {
    TakerFixture f;
    {
        auto s = f.session();
        s.start("Alice");
        s.toggle(0, 1);
    }
    auto questions = samples::geographyQuestions();
    questions.resize(3);
    // The path and the number of questions stay the same and one wording changes, so only the
    // content can tell the two apart.
    questions[2].text = "Une autre question ?";
    f.folder.write("TALORA/GÉO.QCM", samples::questionnaireFile(questions));
    EXPECT_FALSE(f.session().unfinishedPass("Alice"));
}

TEST(TestSession, QuestionnairesThatCannotBeUsedAreRefusedInFrench) {
    TempFolder folder;
    struct Case {
        const char* name;
        std::string bytes;
        const char* part;
    } cases[] = {
        {"VIDE.QCM", "", "est vide"},
        {"COURT.QCM", std::string(1379, 'x'), "n'est pas un questionnaire lisible"},
    };
    for (const auto& c : cases) {
        const auto test = openTest(folder.write(c.name, c.bytes));
        // openTest returns either the test or, as a string, the message to show.
        ASSERT_TRUE(std::holds_alternative<std::string>(test));
        EXPECT_NE(std::get<std::string>(test).find(c.part), std::string::npos);
    }
    const auto missing = openTest(folder.prefix() + "ABSENT.QCM");
    ASSERT_TRUE(std::holds_alternative<std::string>(missing));
    EXPECT_NE(std::get<std::string>(missing).find("ne peut pas être ouvert"), std::string::npos);
    // 25 records: the first 20 are taken.
    std::vector<samples::Question> many(25, samples::geographyQuestions()[0]);
    const auto big = openTest(folder.write("GRAND.QCM", samples::questionnaireFile(many)));
    ASSERT_TRUE(std::holds_alternative<TestFile>(big));
    EXPECT_EQ(std::get<TestFile>(big).records.size(), 20u);
}

TEST(TestSession, ATeacherRecoversTheAnswerFileFromTheJournal) {
    TakerFixture f;
    std::string journal;
    {
        auto s = f.session();
        s.start("MARTIN \xC9lodie");
        s.toggle(0, 2);
        s.toggle(2, 1);
        s.callForHelp();
        // Copied while the session lives, as the journal is needed after it is gone.
        journal = s.pass().journalPath;
    } // never handed in
    HostAnswerOutput output;
    // An empty folder means the questionnaire's own, as the path below shows.
    const auto recovered = recoverFromJournal(journal, "", output);
    ASSERT_TRUE(recovered.written) << recovered.message;
    EXPECT_EQ(recovered.path, f.classFolder + "/MARTINELODIE.REP");
    const auto sheet = f.readSheet("MARTINELODIE.REP");
    EXPECT_EQ(sheet.pupilName, "MARTIN \xC9lodie");
    EXPECT_EQ(sheet.startText, "05/01/2027 09:00:07");
    // Recovery is not given the fixture's clock, so the exact end cannot be foreseen; it is only
    // checked to be a date.
    EXPECT_TRUE(parseSheetTime(sheet.endText.view())); // the journal's last change
    EXPECT_EQ(sheet.helpCallsText, "1");
    EXPECT_EQ(sheet.answers, std::string("\x02\0\x01", 3));
    // Now handed in: not offered to the pupil again; a second recovery is
    // refused unless asked for again, and then makes a second file, never
    // over the first.
    EXPECT_FALSE(f.session().unfinishedPass("MARTIN \xC9lodie"));
    const auto twice = recoverFromJournal(journal, "", output);
    EXPECT_FALSE(twice.written);
    EXPECT_NE(twice.message.find("ce test a déjà été remis (fichier « MARTINELODIE.REP »). Avec "
                                 "--again, sa feuille est refaite : les outils de la classe "
                                 "verront alors deux feuilles de cet élève."),
              std::string::npos)
        << twice.message;
    // The last argument asks for another sheet of a test already handed in. It gets past that
    // refusal but not past a folder that does not exist, and the folder is not made.
    const auto again = recoverFromJournal(journal, f.folder.prefix() + "ailleurs/", output, true);
    EXPECT_FALSE(again.written); // no such folder
    // Said to the teacher at the command line: no pupil's "Terminer" there.
    EXPECT_EQ(again.message, "Le dossier « " + f.folder.prefix() +
                                 "ailleurs » est introuvable : le fichier de réponses n'a pas "
                                 "pu y être écrit.");
    std::filesystem::create_directory(f.folder.path() / "ailleurs");
    EXPECT_TRUE(recoverFromJournal(journal, f.folder.prefix() + "ailleurs", output, true).written);
    // In the class folder the first recovered file still stands, so this one gets the number 2.
    const auto second = recoverFromJournal(journal, "", output, true);
    EXPECT_EQ(second.path, f.classFolder + "/MARTINELODIE2.REP");
    EXPECT_EQ(second.note, "Ce test avait déjà été remis (fichier « MARTINELODIE.REP ») : les "
                           "outils de la classe verront deux feuilles de cet élève.");
    EXPECT_FALSE(recoverFromJournal(f.folder.prefix() + "absent.journal", "", output).written);
}

// A child process takes a pass and is killed with SIGKILL while it ticks;
// the journal then holds every action it had reported done.
TEST(TestSession, APassKilledMidwayIsResumedFromItsJournal) {
    TakerFixture f(10);
    // The child writes one byte here after each action, once the session's calls have returned.
    // The count of bytes is thus what the journal must hold at the least.
    int acks[2];
    ASSERT_EQ(::pipe(acks), 0);
    // Works out action i from its number alone, so the parent can redo what the child did. Steps
    // of 7 reach all ten questions and steps of 5 all eight propositions; i = 3 gives question 1
    // and proposition 8.
    auto action = [](int i) { return std::pair<std::size_t, int>(i * 7 % 10, i * 5 % 8 + 1); };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(acks[0]);
        // The child's session works on the same folders on disk. The loop has no normal end, so
        // the child never comes to the checks below, and _exit leaves without destructors, which
        // would delete the folder under the parent.
        auto s = f.session();
        s.start("Kill Neuf");
        for (int i = 0;; ++i) {
            s.toggle(action(i).first, action(i).second);
            if (i % 10 == 0) {
                s.callForHelp();
            }
            const char done = 'x';
            if (::write(acks[1], &done, 1) != 1) {
                ::_exit(1);
            }
        }
    }
    ::close(acks[1]);
    int acked = 0;
    char c;
    // Waits for 150 actions so that the kill lands in the midst of work. The parent has closed its
    // own writing end; otherwise a child that died early would leave this read waiting for ever.
    while (acked < 150 && ::read(acks[0], &c, 1) == 1) {
        ++acked;
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Bytes already in the pipe outlive the child; read returns 0 once they are used up.
    while (::read(acks[0], &c, 1) == 1) {
        ++acked; // reported before the kill landed
    }
    ::close(acks[0]);
    // Ended by a signal: a child that had left through _exit would not show a pass cut midway.
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_GE(acked, 150);

    auto s = f.session();
    const auto open = s.unfinishedPass("KILL NEUF");
    ASSERT_TRUE(open);
    // The journal holds the acknowledged actions, and at most the one under way.
    bool matched = false;
    // Tries two counts: the reported actions alone, then one more, for an action that reached the
    // journal before its byte was sent.
    for (int done = acked; done <= acked + 1 && !matched; ++done) {
        std::vector<std::uint8_t> expected(10, 0);
        int help = 0;
        for (int i = 0; i < done; ++i) {
            // A tick given twice is taken away again, hence the exclusive or.
            expected[action(i).first] ^= static_cast<std::uint8_t>(1u << (action(i).second - 1));
            if (i % 10 == 0) {
                ++help;
            }
        }
        // The help call of every tenth action follows its tick, so a kill between the two leaves
        // one call fewer. With 160 reported and the tick of action 160 written, 17 calls are
        // expected and 16 may be found.
        matched =
            open->answers == expected && open->helpCalls >= help - 1 && open->helpCalls <= help;
    }
    EXPECT_TRUE(matched) << "acked " << acked;
    s.resume(*open);
    const auto handIn = s.handIn();
    ASSERT_TRUE(handIn.handedIn);
    const auto sheet = f.readSheet(handIn.fileName);
    EXPECT_EQ(sheet.startText, "05/01/2027 09:00:07");
}

// A real small disk: full, then read-only. Needs root to mount.
TEST(TestSession, AFullOrReadOnlyDiskIsAMessageAndThePassStays) {
    TakerFixture f;
    const std::string disk = f.folder.prefix() + "disk";
    std::filesystem::create_directory(disk);
    // The user is checked first, so mount is not even tried without root, and the test is then
    // skipped rather than failed.
    if (::geteuid() != 0 || ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    // Unmounts on every way out, also after a failed ASSERT. Declared after the fixture, it runs
    // before the temporary folder is removed.
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount(at.c_str()); }
    } unmount{disk};
    std::filesystem::copy_file(f.qcm, disk + "/GEO.QCM");
    {
        std::ofstream fill(disk + "/FILL.BIN", std::ios::binary);
        const std::string block(4096, 'x');
        // Writes blocks until one fails, which is when the disk is full. The journals lie outside
        // this disk, so the pass itself can still be recorded.
        while (fill.write(block.data(), block.size())) {
        }
    }
    auto test = openTest(disk + "/GEO.QCM");
    ASSERT_TRUE(std::holds_alternative<TestFile>(test));
    // Built by hand because f.session() opens the fixture's questionnaire, while this one must
    // write its answers on the small disk.
    TestSession s(std::get<TestFile>(std::move(test)), TakerPorts{f.clock, f.output, f.journals});
    s.start("Alice");
    s.toggle(0, 2);
    auto handIn = s.handIn();
    EXPECT_FALSE(handIn.handedIn);
    EXPECT_NE(handIn.message.find("Le disque est plein"), std::string::npos) << handIn.message;
    // A write that failed for want of room must not leave a partial file under the pupil's name.
    EXPECT_FALSE(std::filesystem::exists(disk + "/ALICE.REP"));
    // Room is made first, so that the next failure can only come from the disk being read-only.
    std::filesystem::remove(disk + "/FILL.BIN");
    ASSERT_EQ(::mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    handIn = s.handIn();
    EXPECT_NE(handIn.message.find("protégé en écriture"), std::string::npos) << handIn.message;
    ASSERT_EQ(::mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT, nullptr), 0);
    // The third try is on the same session: neither failure has ended the pass.
    handIn = s.handIn();
    EXPECT_TRUE(handIn.handedIn) << handIn.message;
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(disk)) {
        ++files;
    }
    EXPECT_EQ(files, 2); // the questionnaire and the answer file, no temporary one
}

namespace {

// A journal of the fixture's questionnaire written by hand, sealed with a
// known key (or not), for what TALOXE itself never writes.
struct HandJournal {
    TakerFixture& f;
    std::string path = f.journals + "/20270105-090007-MAIN.journal";
    JournalKey key{7, 7, 7};

    // Builds a header that fits the fixture's questionnaire unless told otherwise. A hash of 0
    // takes the real one; another count or hash makes a journal of some other test.
    std::string header(std::size_t questions = 3, std::uint64_t hash = 0) const {
        JournaledPass p;
        const auto test = openTest(f.qcm);
        p.questionnairePath = std::get<TestFile>(test).path;
        p.contentHash = hash != 0 ? hash : std::get<TestFile>(test).contentHash;
        p.questionCount = questions;
        p.pupilName = "Main Lucie";
        p.startText = "05/01/2027 09:00:07";
        return journalHeader(p);
    }
    void write(const std::string& text, bool sealed = true) const {
        // No session has run yet to make this folder.
        std::filesystem::create_directories(f.journals);
        // The stream is a temporary, closed at the end of this statement, so the journal is
        // complete on disk before anything reads it.
        std::ofstream(path, std::ios::binary) << (sealed ? sealedJournal(text, key) : text);
        if (sealed) {
            EXPECT_TRUE(writeJournalKey(path, key));
        }
    }
};

} // namespace

// What a pupil may do to the journal between a crash and the resume: every
// change shows, and the pass is neither resumed nor recovered.
TEST(TestSession, ADoctoredJournalIsNeitherResumedNorRecovered) {
    const struct Case {
        const char* what;
        std::function<void(std::string&)> doctor; // on the file's text
        JournalSeal seal;
        std::size_t brokenLine;
    } cases[] = {
        {"untouched", [](std::string&) {}, JournalSeal::Sealed, 0},
        {"the help calls erased",
         [](std::string& t) {
             const auto at = t.find("help 1 ");
             t.erase(at, t.find('\n', at) + 1 - at);
         },
         JournalSeal::Broken, 9},
        {"the start moved",
         [](std::string& t) {
             // The 19 characters run up to the hour, so the start moves one hour on and the line
             // keeps its old digest.
             t.replace(t.find("start 05/01/2027 09"), 19, "start 05/01/2027 10");
         },
         JournalSeal::Broken, 6},
        {"a tick changed", [](std::string& t) { t.replace(t.find("set 1 2"), 7, "set 1 1"); },
         JournalSeal::Broken, 7},
        {"a line added unsealed", [](std::string& t) { t.insert(t.find("at 2"), "set 3 1\n"); },
         JournalSeal::Broken, 8},
        {"the digests stripped, as an old journal",
         [](std::string& t) {
             std::string plain;
             std::istringstream in(t);
             for (std::string l; std::getline(in, l);) {
                 // The last 65 characters of a line are a blank and its digest.
                 plain += l.substr(0, l.size() - 65) + "\n";
             }
             plain.replace(0, 16, "TALOXE-JOURNAL 1");
             t = plain;
         },
         JournalSeal::Broken, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture for each case, as a recovery leaves a file and marks the journal.
        TakerFixture f;
        std::string journal;
        {
            auto s = f.session();
            s.start("Main Lucie");
            s.toggle(0, 2);
            s.goTo(1);
            s.callForHelp();
            s.toggle(1, 1);
            journal = s.pass().journalPath;
        } // a crash
        std::string text = readText(journal);
        c.doctor(text);
        // Only the journal is rewritten; the key made by the session stays as it was.
        std::ofstream(journal, std::ios::binary | std::ios::trunc) << text;

        auto s = f.session();
        const auto open = s.unfinishedPass("Main Lucie");
        // A changed journal is still found and offered; it is refusalToResume that says no, so the
        // pupil gets a reason instead of an empty start.
        ASSERT_TRUE(open);
        EXPECT_EQ(open->seal, c.seal);
        EXPECT_EQ(open->brokenLine, c.brokenLine);
        const auto refusal = refusalToResume(*open);
        HostAnswerOutput output;
        const auto recovered = recoverFromJournal(journal, "", output);
        // The untouched journal goes through the same steps, which shows that the refusals come
        // from the changes and not from reading and writing the file.
        if (c.seal == JournalSeal::Sealed) {
            EXPECT_FALSE(refusal);
            EXPECT_TRUE(recovered.written) << recovered.message;
            continue;
        }
        ASSERT_TRUE(refusal);
        EXPECT_NE(refusal->find("a été modifié en dehors de TALOXE (ligne " +
                                std::to_string(c.brokenLine) + ")"),
                  std::string::npos)
            << *refusal;
        EXPECT_NE(refusal->find("Pour le professeur : le journal est « " + journal + " »"),
                  std::string::npos);
        // Opening it for more actions is refused as well, so new lines cannot be added after a
        // broken one.
        EXPECT_FALSE(JournalFile::reopen(journal));
        EXPECT_FALSE(recovered.written);
        EXPECT_EQ(recovered.message, "Le journal « " + journal +
                                         " » n'est pas pris : il a été modifié en dehors de "
                                         "TALOXE (ligne " +
                                         std::to_string(c.brokenLine) + ").");
        EXPECT_FALSE(std::filesystem::exists(f.classFolder + "/MAINLUCIE.REP"));
    }
}

// The key is made per pass, kept apart from the journal, for its owner alone.
TEST(TestSession, EachPassHasItsOwnKeyInAHiddenFolder) {
    TakerFixture f;
    auto s = f.session();
    s.start("Main Lucie");
    const std::string journal = s.pass().journalPath;
    const std::string key = journalKeyPath(journal);
    EXPECT_EQ(key, f.journals + "/.keys/" + journal.substr(journal.rfind('/') + 1) + ".key");
    struct stat st {};
    ASSERT_EQ(::stat(key.c_str(), &st), 0);
    // The mask keeps the permission bits and drops the file type: reading and writing for the
    // owner, nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((f.journals + "/.keys").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    auto other = f.session();
    other.start("Autre Eleve");
    // The same questionnaire at the same fixed time, and still two different keys.
    EXPECT_NE(readJournalKey(journal), readJournalKey(other.pass().journalPath));
    // Without its key a sealed journal cannot be checked.
    std::filesystem::remove(key);
    const auto open = f.session().unfinishedPass("Main Lucie");
    ASSERT_TRUE(open);
    // An absent key is told apart from a broken seal, as the two lead to different messages.
    EXPECT_EQ(open->seal, JournalSeal::KeyMissing);
    ASSERT_TRUE(refusalToResume(*open));
    EXPECT_NE(refusalToResume(*open)->find("La clé du journal de ce test est introuvable"),
              std::string::npos);
    HostAnswerOutput output;
    const auto recovered = recoverFromJournal(journal, "", output);
    EXPECT_FALSE(recovered.written);
    EXPECT_NE(recovered.message.find("sa clé « " + key + " » est introuvable"), std::string::npos)
        << recovered.message;
}

// A sealed journal that no pass of its questionnaire could have written.
TEST(TestSession, RecoveryChecksTheJournalAgainstTheQuestionnaire) {
    const struct Case {
        const char* what;
        std::size_t questions;
        std::uint64_t hash; // 0: the questionnaire's
        std::string actions;
        const char* refusal; // nullptr: written
    } cases[] = {
        {"a pass that holds up", 3, 0, "set 1 2\nhelp 1\nhelp 2\nend 05/01/2027 09:30:00\n",
         nullptr},
        {"more questions than the questionnaire", 5, 0, "",
         "il compte 5 questions, le questionnaire « "},
        {"the same name, other questions", 3, 0x1234, "",
         "n'a pas les questions de ce test (c'est un autre questionnaire du même nom, ou il a "
         "changé depuis le test)."},
        {"a tick on an empty proposal", 3, 0, "set 1 16\n",
         "la question 1 porte une coche sur la proposition 5, qui est vide dans le "
         "questionnaire."},
        {"help calls that go down", 3, 0, "help 1\nhelp 2\nhelp 0\n",
         "ses appels à l'aide ne peuvent pas venir d'un test (ligne 9)"},
        {"help calls beyond any pass", 3, 0, "help 40000\n",
         "ses appels à l'aide ne peuvent pas venir d'un test"},
        {"an end that is no date", 3, 0, "end 32/01/2027 09:30:00\n",
         "sa ligne 7 n'est pas une action d'un test"},
        {"an end before the start", 3, 0, "end 05/01/2027 08:59:59\n",
         "il finit (05/01/2027 08:59:59) avant de commencer (05/01/2027 09:00:07)."},
        {"a question that is not there", 3, 0, "set 4 1\n",
         "sa ligne 7 n'est pas une action d'un test"},
        {"handed in already", 3, 0, "end 05/01/2027 09:30:00\nwritten " + toHex("MAIN.REP") + "\n",
         "ce test a déjà été remis (fichier « MAIN.REP »)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TakerFixture f;
        HandJournal j{f};
        // Sealed with the right key, so the seal holds and a refusal can only come from what the
        // journal says.
        j.write(j.header(c.questions, c.hash) + c.actions);
        HostAnswerOutput output;
        const auto recovered = recoverFromJournal(j.path, "", output);
        if (c.refusal == nullptr) {
            ASSERT_TRUE(recovered.written) << recovered.message;
            const auto sheet = f.readSheet("MAINLUCIE.REP");
            // The help lines carry a running count: the last one, 2, is taken, not the sum 3.
            EXPECT_EQ(sheet.helpCallsText, "2");
            EXPECT_EQ(sheet.endText, "05/01/2027 09:30:00");
            continue;
        }
        EXPECT_FALSE(recovered.written);
        EXPECT_NE(recovered.message.find(c.refusal), std::string::npos) << recovered.message;
        // Found at position 0: each refusal opens with the journal's path, whatever its reason.
        EXPECT_EQ(recovered.message.find("Le journal « " + j.path + " » n'est pas pris : "), 0u);
        // The questionnaire is still alone in the class folder, so no file was begun before the
        // refusal.
        EXPECT_EQ(talora::testing::namesIn(f.classFolder), std::vector<std::string>{"GÉO.QCM"});
    }
}

// Where a recovered sheet goes: the folder given or the questionnaire's own.
TEST(TestSession, RecoveryWritesOnlyWhereItIsTold) {
    TakerFixture f;
    HandJournal j{f};
    HostAnswerOutput output;
    // A journal that names a questionnaire in a folder of its choosing: no
    // questionnaire there, nothing written there.
    std::string text = j.header();
    const std::string planted = f.folder.prefix() + "ailleurs/GÉO.QCM";
    // Skips the word and its blank, 14 characters. The path after it is written in hex, so the new
    // one is put through toHex too.
    const auto at = text.find("questionnaire ") + 14;
    text.replace(at, text.find('\n', at) - at, toHex(planted));
    // Sealed after the change, so it is the absent questionnaire that stops the recovery and not
    // the seal.
    j.write(text);
    const auto refused = recoverFromJournal(j.path, "", output);
    EXPECT_FALSE(refused.written);
    EXPECT_NE(refused.message.find("son questionnaire « " + planted +
                                   " » ne peut pas être lu pour le vérifier"),
              std::string::npos)
        << refused.message;
    EXPECT_FALSE(std::filesystem::exists(f.folder.path() / "ailleurs"));
    // Given the class folder, it is checked against the questionnaire there
    // and written there.
    const auto recovered = recoverFromJournal(j.path, f.classFolder, output);
    ASSERT_TRUE(recovered.written) << recovered.message;
    EXPECT_EQ(recovered.path, f.classFolder + "/MAINLUCIE.REP");
    // A journal of an earlier version, with no key: recovered, said unchecked.
    std::filesystem::remove(journalKeyPath(j.path));
    // The key had to go first, because a journal without digests beside a key counts as broken.
    // Writing the file anew also drops the record of the recovery above, which would have it
    // refused as already handed in.
    j.write(j.header() + "set 2 9\n", false);
    const auto old = recoverFromJournal(j.path, "", output);
    ASSERT_TRUE(old.written) << old.message;
    // The sheet is written all the same; the note is what tells the teacher that nothing could be
    // checked.
    EXPECT_EQ(old.note, "Attention : ce journal vient d'une version précédente de TALOXE, sans "
                        "sceau : rien ne garantit qu'il n'a pas été modifié.");
}
