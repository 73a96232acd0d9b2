/*
 * Drives whole passes through TestSession: open a questionnaire, start or resume, tick, hand in,
 * then check the answer file. Files are real and live in a temporary folder, while the clock is
 * set by hand so that times can be compared exactly. Sessions made from one fixture share its
 * journal folder, which is how a later session finds a pass that was closed, failed to write or
 * was killed. Disk errors come from a failing output or from a small mounted disk.
 */
#include "test_session.h"

#include "answer_file.h"
#include "sample_class.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace talora;
using namespace talora::taker;
using talora::testing::readText;
using talora::testing::TempFolder;

namespace {

// Writes nothing and answers each attempt with error, which a test may change between tries.
class FailingOutput final : public AnswerOutput {
public:
    int error = ENOSPC;
    std::variant<std::string, WriteFailure> writeNew(const std::string&, std::string_view,
                                                     std::string_view) override {
        return WriteFailure{error};
    }
};

// The folder comes first because classFolder and journals are built from it, and it is destroyed
// last. Sessions go on using the fixture's clock and output after they are made, as the later
// clock.set calls show, so the fixture must outlive them.
struct TakerFixture {
    TempFolder folder;
    std::string classFolder = folder.prefix() + "TALORA";
    std::string qcm;
    FixedClock clock{SheetTime{2027, 1, 5, 9, 0, 7}};
    HostAnswerOutput output;
    std::string journals = folder.prefix() + "state/talora/taloxe";

    explicit TakerFixture(std::size_t questions = 3) {
        auto all = samples::geographyQuestions();
        // Cuts the sample to the number asked for; a larger number would add default questions.
        all.resize(questions);
        qcm = folder.write("TALORA/GÉO.QCM", samples::questionnaireFile(all));
    }
    // Opens the questionnaire again on each call, so a new session sees its present contents.
    // Without an argument the answers go to the real file system.
    TestSession session(AnswerOutput* other = nullptr) {
        auto test = openTest(qcm);
        // EXPECT and not ASSERT, since ASSERT returns without a value. If the file was refused,
        // std::get throws and the test still fails.
        EXPECT_TRUE(std::holds_alternative<TestFile>(test));
        return TestSession(std::get<TestFile>(std::move(test)),
                           TakerPorts{clock, other ? *other : output, journals});
    }
    // Reads the answer file back with the program's own reader, so a test can check fields instead
    // of raw bytes.
    AnswerSheet readSheet(const std::string& name) const {
        HostFileSystem files;
        AnswerSheet sheet;
        EXPECT_EQ(readSheetFile(files, classFolder + "/" + name, qcm, sheet), SheetRead::Read);
        return sheet;
    }
};

} // namespace

TEST(TestSession, AWholePassWritesTheSixLines) {
    TakerFixture f;
    auto s = f.session();
    EXPECT_EQ(s.questionCount(), 3u);
    // The file name is UTF-8 on disk and in the code page here, as the answer file needs it.
    EXPECT_EQ(s.test().questionnaireName, "G\xC9O.QCM");
    s.start("MARTIN \xC9lodie");
    // Questions count from 0 and answers from 1; answer n is bit n - 1 of the question's byte.
    // Answer 2 gives 0x02, and ticking 3 twice leaves no trace.
    s.toggle(0, 2);
    s.toggle(0, 3);
    s.toggle(0, 3); // untick
    s.callForHelp();
    s.goTo(2);
    s.toggle(2, 1);
    // Answers 1 and 8 give 0x01 + 0x80 = 0x81, using both ends of the byte.
    s.toggle(2, 8);
    s.callForHelp();
    // Question 1 was passed over by goTo(2) and is reported by its index.
    EXPECT_EQ(s.questionsWithoutTick(), (std::vector<std::size_t>{1}));
    // The end time is read at hand-in, so the clock must move before it.
    f.clock.set({2027, 1, 5, 9, 31, 59});
    const auto handIn = s.handIn();
    ASSERT_TRUE(handIn.handedIn) << handIn.message;
    EXPECT_EQ(handIn.fileName, "MARTINELODIE.REP");
    // The untouched question is a 0x00 byte in the middle. An array keeps its full length, where a
    // plain C string would end there; sizeof - 1 drops just the final terminator.
    constexpr char expected[] = "MARTIN \xC9lodie\r\nG\xC9O.QCM\r\n05/01/2027 09:00:07\r\n"
                                "05/01/2027 09:31:59\r\n2\r\n\x02\x00\x81\r\n";
    EXPECT_EQ(readText(f.classFolder + "/MARTINELODIE.REP"),
              std::string(expected, sizeof expected - 1));
    EXPECT_EQ(s.stage(), TestSession::Stage::HandedIn);
    // Nothing else was left in the class folder (no temporary file).
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(f.classFolder)) {
        ++files;
    }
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
    // ALICE.REP and ALICE2.REP are taken, so the number goes up until a name is free.
    EXPECT_EQ(handIn.fileName, "ALICE3.REP");
    EXPECT_EQ(readText(f.classFolder + "/ALICE.REP"), "someone else's\r\n");
    // The length is given because the answers hold zero bytes. Answer 4 is 1 << 3 = 0x08.
    EXPECT_EQ(f.readSheet("ALICE3.REP").answers, std::string("\0\x08\0", 3));
}

TEST(TestSession, AFailedWriteKeepsThePassForAnotherTry) {
    TakerFixture f;
    FailingOutput failing;
    auto s = f.session(&failing);
    s.start("Bob");
    s.toggle(0, 1);
    // Read-only and no permission share a message; an error without its own text shows its number,
    // and EIO is 5.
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
        // Still Running, so the same session can try again, as the next turn of the loop does.
        EXPECT_EQ(s.stage(), TestSession::Stage::Running);
    }
    // The journal holds the pass: a new session offers it, and it hands in.
    auto again = f.session();
    // "BOB" finds the pass started as "Bob".
    const auto open = again.unfinishedPass("BOB");
    ASSERT_TRUE(open);
    again.resume(*open);
    EXPECT_TRUE(again.isTicked(0, 1));
    ASSERT_TRUE(again.handIn().handedIn);
    // The failed tries left no file behind, so the plain name BOB.REP was still free.
    EXPECT_EQ(f.readSheet("BOB.REP").answers, std::string("\x01\0\0", 3));
}

TEST(TestSession, AnUnfinishedPassIsOfferedToTheSamePupilOnTheSameQuestionnaire) {
    TakerFixture f;
    {
        auto s = f.session();
        s.start("MARTIN \xC9lodie");
        s.toggle(1, 2);
        s.goTo(1);
        s.callForHelp();
    } // the window closed without a hand-in
    f.clock.set({2027, 1, 5, 10, 15, 0});
    auto s = f.session();
    // The letter case of the whole code page is folded (Caps Lock, a capital
    // initial), not the accents: "Elodie" may be another pupil.
    const std::pair<const char*, bool> names[] = {
        {"MARTIN Elodie", false},   {"Autre", false},           {"martin \xC9LODIE", true},
        {"MARTIN \xE9lodie", true}, {"MARTIN \xC9LODIE", true}, {"martin \xE9lodie", true},
    };
    for (const auto& [name, offered] : names) {
        EXPECT_EQ(s.unfinishedPass(name).has_value(), offered) << name;
    }
    const auto open = s.unfinishedPass("martin \xE9LODIE");
    ASSERT_TRUE(open);
    s.resume(*open);
    // The pupil comes back to the question last shown, not to the first.
    EXPECT_EQ(s.pass().current, 1u);
    s.toggle(2, 3);
    const auto handIn = s.handIn();
    ASSERT_TRUE(handIn.handedIn);
    const auto sheet = f.readSheet(handIn.fileName);
    // The name is the one given at the start, not the way it was typed when resuming.
    EXPECT_EQ(sheet.pupilName, "MARTIN \xC9lodie");
    EXPECT_EQ(sheet.startText, "05/01/2027 09:00:07"); // the start is kept
    EXPECT_EQ(sheet.endText, "05/01/2027 10:15:00");
    EXPECT_EQ(sheet.helpCallsText, "1");
    // 0x02 was ticked before the window closed and 0x04 after it, so the file joins both sittings.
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
    // Path and number of questions stay the same and just a text changes. The pass must still be
    // refused, since its ticks might answer another question.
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
        // openTest returns a message as a string when it refuses, and a TestFile when it accepts.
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
        // Copied while the session exists; the path is all that recovery gets.
        journal = s.pass().journalPath;
    } // never handed in
    HostAnswerOutput output;
    // With an empty folder the answer file goes next to the questionnaire named in the journal.
    const auto recovered = recoverFromJournal(journal, "", output);
    ASSERT_TRUE(recovered.written) << recovered.message;
    EXPECT_EQ(recovered.path, f.classFolder + "/MARTINELODIE.REP");
    const auto sheet = f.readSheet("MARTINELODIE.REP");
    EXPECT_EQ(sheet.pupilName, "MARTIN \xC9lodie");
    EXPECT_EQ(sheet.startText, "05/01/2027 09:00:07");
    EXPECT_TRUE(parseSheetTime(sheet.endText.view())); // the journal's last change
    EXPECT_EQ(sheet.helpCallsText, "1");
    // Answer 2 of the first question is 0x02, answer 1 of the third is 0x01, and the second has
    // none.
    EXPECT_EQ(sheet.answers, std::string("\x02\0\x01", 3));
    // Now handed in: not offered to the pupil again; a second recovery makes
    // a second file, never over the first.
    EXPECT_FALSE(f.session().unfinishedPass("MARTIN \xC9lodie"));
    // The final slash is accepted but left out of the message. Recovery doesn't create the folder.
    const auto again = recoverFromJournal(journal, f.folder.prefix() + "ailleurs/", output);
    EXPECT_FALSE(again.written); // no such folder
    // Said to the teacher at the command line: no pupil's "Terminer" there.
    EXPECT_EQ(again.message, "Le dossier « " + f.folder.prefix() +
                                 "ailleurs » est introuvable : le fichier de réponses n'a pas "
                                 "pu y être écrit.");
    std::filesystem::create_directory(f.folder.path() / "ailleurs");
    EXPECT_TRUE(recoverFromJournal(journal, f.folder.prefix() + "ailleurs", output).written);
    // A journal already handed in can be recovered again. MARTINELODIE.REP exists in the class
    // folder, so this one gets the number 2.
    EXPECT_EQ(recoverFromJournal(journal, "", output).path, f.classFolder + "/MARTINELODIE2.REP");
    EXPECT_FALSE(recoverFromJournal(f.folder.prefix() + "absent.journal", "", output).written);
}

// A child process takes a pass and is killed with SIGKILL while it ticks;
// the journal then holds every action it had reported done.
TEST(TestSession, APassKilledMidwayIsResumedFromItsJournal) {
    // The child sends one byte through the pipe after each finished action. The parent counts the
    // bytes, kills the child and compares the journal with the same actions worked out again.
    TakerFixture f(10);
    int acks[2];
    ASSERT_EQ(::pipe(acks), 0);
    // Depends on i alone, so both processes get the same list. For i = 3: question 21 % 10 = 1,
    // answer 15 % 8 + 1 = 8.
    auto action = [](int i) { return std::pair<std::size_t, int>(i * 7 % 10, i * 5 % 8 + 1); };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(acks[0]);
        auto s = f.session();
        s.start("Kill Neuf");
        // The child must not leave this loop by returning: its copy of the fixture would then
        // delete the folder the parent still needs.
        for (int i = 0;; ++i) {
            s.toggle(action(i).first, action(i).second);
            if (i % 10 == 0) {
                s.callForHelp();
            }
            const char done = 'x';
            // Sent after the calls have returned, so a counted action is one the session had
            // reported done. If the write fails, _exit ends the child without running destructors.
            if (::write(acks[1], &done, 1) != 1) {
                ::_exit(1);
            }
        }
    }
    ::close(acks[1]);
    int acked = 0;
    char c;
    // Enough actions to flip the same ticks several times. The loop also stops if the child dies
    // early, and the check on acked below then fails.
    while (acked < 150 && ::read(acks[0], &c, 1) == 1) {
        ++acked;
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Empties the pipe. It ends because the parent closed its own write end and the child is gone;
    // with that end open, read would wait forever.
    while (::read(acks[0], &c, 1) == 1) {
        ++acked; // reported before the kill landed
    }
    ::close(acks[0]);
    // Tells a death by signal from the child's own _exit(1).
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_GE(acked, 150);

    auto s = f.session();
    const auto open = s.unfinishedPass("KILL NEUF");
    ASSERT_TRUE(open);
    // The journal holds the acknowledged actions, and at most the one under way.
    bool matched = false;
    for (int done = acked; done <= acked + 1 && !matched; ++done) {
        std::vector<std::uint8_t> expected(10, 0);
        int help = 0;
        for (int i = 0; i < done; ++i) {
            // Flips the bit as toggle does, so a second tick clears it. Question 1 with answer 8
            // flips 0x80.
            expected[action(i).first] ^= static_cast<std::uint8_t>(1u << (action(i).second - 1));
            if (i % 10 == 0) {
                ++help;
            }
        }
        // The help call follows the tick as a separate step, so the kill may fall between them.
        // With 160 bytes counted, the action under way is i = 160: its tick may be in the journal
        // while the help count is still 16 and not 17.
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
    // The user is tested first, so no mount is tried without root. A machine that can't mount
    // skips the test instead of failing it.
    if (::geteuid() != 0 || ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    // Declared after the fixture, so it runs first: the disk is unmounted before the folder around
    // it is removed, even when an ASSERT leaves early.
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount(at.c_str()); }
    } unmount{disk};
    // Copied before the disk is filled, while there is still room.
    std::filesystem::copy_file(f.qcm, disk + "/GEO.QCM");
    {
        // Writes blocks until one fails, which means the disk is full. The braces close the file
        // before the test goes on.
        std::ofstream fill(disk + "/FILL.BIN", std::ios::binary);
        const std::string block(4096, 'x');
        while (fill.write(block.data(), block.size())) {
        }
    }
    auto test = openTest(disk + "/GEO.QCM");
    ASSERT_TRUE(std::holds_alternative<TestFile>(test));
    // The journal lies outside the small disk, so the pass is still recorded when that disk is
    // full.
    TestSession s(std::get<TestFile>(std::move(test)), TakerPorts{f.clock, f.output, f.journals});
    s.start("Alice");
    s.toggle(0, 2);
    auto handIn = s.handIn();
    EXPECT_FALSE(handIn.handedIn);
    EXPECT_NE(handIn.message.find("Le disque est plein"), std::string::npos) << handIn.message;
    // Not even an empty or partial answer file may stay under the final name.
    EXPECT_FALSE(std::filesystem::exists(disk + "/ALICE.REP"));
    // Frees the space first, so that the next failure can come only from the read-only mount.
    std::filesystem::remove(disk + "/FILL.BIN");
    ASSERT_EQ(::mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    handIn = s.handIn();
    EXPECT_NE(handIn.message.find("protégé en écriture"), std::string::npos) << handIn.message;
    // Remounting without MS_RDONLY makes the disk writable again.
    ASSERT_EQ(::mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT, nullptr), 0);
    // Third try of the same session, with nothing ticked again: the two failures cost the pupil
    // nothing.
    handIn = s.handIn();
    EXPECT_TRUE(handIn.handedIn) << handIn.message;
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(disk)) {
        ++files;
    }
    EXPECT_EQ(files, 2); // the questionnaire and the answer file, no temporary one
}
