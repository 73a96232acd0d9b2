#include "answer_sheet_file.h"
#include "review_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace talora;
using namespace talora::testing;
using samples::Sheet;

namespace {
using Texts = std::vector<std::string>;
const Texts OpenFailed{"Impossible d'ouvrir le fichier"};
const Texts Mismatch{"Correspondance des fichiers QCM et REP incorrecte"};
} // namespace

TEST(MatchRule, FoldsOnlyAsciiLettersAndComparesWholeNames) {
    struct Case {
        const char* path; // host name, UTF-8
        std::string line; // line 2, ANSI
        bool matches;
    } cases[] = {
        {"/c/TEST.QCM", "test.qcm", true},
        {"/c/TEST.QCM", "TEST.QCM", true},
        {"/c/TALORA/TEST.QCM", "Test.Qcm", true},
        {"/c/A:TEST.QCM", "A:TEST.QCM", true}, // ":" and "\" belong to a Linux name
        {"/c/A:TEST.QCM", "TEST.QCM", false},
        {"/c/a\\TEST.QCM", "A\\TEST.QCM", true},
        {"/c/TEST.QCM", "TEST.QCM ", false},            // trailing blank
        {"/c/TEST.QCM", "C:\\TALORA\\TEST.QCM", false}, // folder in front
        {"/c/TEST.QCM", "TEST.QC", false},
        {"/c/TEST.QCM", "", false},
        {"/c/GÉO.QCM", "G\xC9O.QCM", true},      // host UTF-8 against the file's ANSI
        {"/c/GÉO.QCM", "g\xE9o.qcm", false},     // é is not folded to É
        {"/c/GÉO.QCM", "G\xC3\x89O.QCM", false}, // UTF-8 bytes in the file are not É
        {"/c/日.QCM", "?.QCM", false},           // a host name the code page cannot hold
    };
    for (const auto& c : cases) {
        EXPECT_EQ(namesQuestionnaire(c.path, c.line), c.matches) << c.path << " / " << c.line;
    }
}

TEST(ReadAnswerSheet, LineEndsAndSpecialBytes) {
    struct Case {
        const char* what;
        // A std::string can hold NUL bytes. The last row gives its lengths explicitly, since a
        // plain literal would be cut at the first NUL.
        std::string bytes;
        bool accepted;
        AnswerSheet expected;
    } cases[] = {
        {"CR LF",
         "Ana\r\nT.QCM\r\nd\r\nf\r\n2\r\n\x05\x0A\r\n",
         true,
         {"Ana", "T.QCM", "d", "f", "2", "\x05\x0A"}},
        {"CR alone reads the same",
         "Ana\rT.QCM\rd\rf\r2\r\x05\x0A\r",
         true,
         {"Ana", "T.QCM", "d", "f", "2", "\x05\x0A"}},
        {"two lines that match", "Ana\r\nt.qcm\r\n", true, {"Ana", "t.qcm", "", "", "", ""}},
        {"Ctrl-Z inside line 4",
         "Ana\r\nT.QCM\r\nd\r\nfi\x1An\r\n2\r\nxy\r\n",
         true,
         {"Ana", "T.QCM", "d", "fi", "", ""}},
        {"answers byte 13 ends the line",
         "Ana\r\nT.QCM\r\nd\r\nf\r\n0\r\n\x01\x0D\x02\r\n",
         true,
         {"Ana", "T.QCM", "d", "f", "0", "\x01"}},
        {"bytes 0 and 255 in the answers",
         std::string("Ana\r\nT.QCM\r\nd\r\nf\r\n0\r\n\x00\xFF\x00\r\n", 27),
         true,
         {"Ana", "T.QCM", "d", "f", "0", std::string("\x00\xFF\x00", 3)}},
    };
    for (const auto& c : cases) {
        ReviewFixture f;
        f.put("A.REP", c.bytes);
        f.select("T.QCM", "A.REP");
        EXPECT_EQ(ReadAnswerSheet(*f.state, f.context), c.accepted) << c.what;
        const AnswerSheet& s = f.state->sheet;
        EXPECT_EQ(s.pupilName, c.expected.pupilName) << c.what;
        EXPECT_EQ(s.questionnaireName, c.expected.questionnaireName) << c.what;
        EXPECT_EQ(s.startText, c.expected.startText) << c.what;
        EXPECT_EQ(s.endText, c.expected.endText) << c.what;
        EXPECT_EQ(s.helpCallsText, c.expected.helpCallsText) << c.what;
        // Byte 13 is CR, so the answers 01 0D 02 end after 01, while 0 and 255 are kept like other
        // bytes.
        EXPECT_EQ(s.answers, c.expected.answers) << c.what;
        EXPECT_TRUE(f.boxes.boxes.empty()) << c.what;
        EXPECT_EQ(f.files.opened, f.files.closed) << c.what;
    }
}

TEST(ReadAnswerSheet, LfAloneIsOneLineSoTheMatchFails) {
    ReviewFixture f;
    f.put("A.REP", "Ana\nT.QCM\nd\nf\n");
    f.select("T.QCM", "A.REP");
    EXPECT_FALSE(ReadAnswerSheet(*f.state, f.context));
    EXPECT_EQ(f.boxes.texts(), Mismatch);
    EXPECT_EQ(f.state->sheet.pupilName, "Ana\nT.QCM\nd\nf\n");
}

TEST(ReadAnswerSheet, LongPupilNameIsCutAndLineTwoStillRead) {
    ReviewFixture f;
    f.putSheet("A.REP", {.pupil = std::string(300, 'p'), .questionnaire = "T.QCM"});
    f.select("T.QCM", "A.REP");
    EXPECT_TRUE(ReadAnswerSheet(*f.state, f.context));
    EXPECT_EQ(f.state->sheet.pupilName, std::string(255, 'p'));
    EXPECT_EQ(f.state->sheet.questionnaireName, "T.QCM");
}

TEST(ReadAnswerSheet, AFileFarLargerThanAnyAnswerFileIsNotReadThrough) {
    const std::string line255(255, 'x');
    std::string full = line255 + "\r\nT.QCM\r\n";
    for (int i = 0; i < 4; ++i) {
        full += line255 + "\r\n";
    }
    const struct Case {
        const char* what;
        std::string bytes;
        // Zero leaves the file as written. The added NUL bytes contain no CR, so the last line
        // never ends. The u suffix is needed because 3 << 30 does not fit a 32-bit signed int.
        std::uint64_t sparseTo; // the file then grows to this size, all NUL bytes
        bool accepted;
    } cases[] = {
        {"six lines of 255 bytes", full, 0, true},
        {"lines after the sixth are not read", full + std::string(100000, 'y') + "\r\n", 0, true},
        {"a 300-byte name", std::string(300, 'p') + "\r\nT.QCM\r\nd\r\nf\r\n0\r\n\x01\r\n", 0,
         true},
        {"a name of 2000 bytes", std::string(2000, 'p') + "\r\nT.QCM\r\n", 0, false},
        {"an answers line that never ends", "Ana\r\nT.QCM\r\nd\r\nf\r\n0\r\n", 3u << 30, false},
        {"a sparse file of 2 GiB", "Ana", 2u << 30, false},
    };
    for (const auto& c : cases) {
        ReviewFixture f;
        const std::string path = f.put("A.REP", c.bytes);
        if (c.sparseTo != 0) {
            std::filesystem::resize_file(path, c.sparseTo);
        }
        // Reading on far past what an answer file can hold would fail here.
        f.files.failReadAfter = 64 * 1024;
        f.select("T.QCM", "A.REP");
        EXPECT_EQ(ReadAnswerSheet(*f.state, f.context), c.accepted) << c.what;
        // A failed read would give the message of a failed opening instead, so this text also
        // shows that reading stopped in time.
        EXPECT_EQ(f.boxes.texts(),
                  c.accepted ? Texts{}
                             : Texts{"Ce fichier est trop grand pour être un fichier de réponses : "
                                     "il n'a pas été lu."})
            << c.what;
        EXPECT_EQ(f.files.opened, f.files.closed) << c.what;
    }
}

TEST(ReadAnswerSheet, MismatchWritesLinesOneAndTwoOnly) {
    ReviewFixture f;
    f.putSheet("A.REP",
               {.pupil = "Ana", .questionnaire = "T.QCM", .start = "8h", .answers = "\x01"});
    f.putSheet("B.REP", {.pupil = "Bob", .questionnaire = "AUTRE.QCM", .start = "9h"});
    f.select("T.QCM", "A.REP");
    ASSERT_TRUE(ReadAnswerSheet(*f.state, f.context));
    // Changes the file name alone, so the first sheet is still in the state when the second read
    // starts.
    f.state->answerFileName = "B.REP";
    EXPECT_FALSE(ReadAnswerSheet(*f.state, f.context));
    EXPECT_EQ(f.boxes.texts(), Mismatch);
    EXPECT_EQ(f.boxes.boxes[0].caption, "Erreur");
    EXPECT_EQ(f.state->sheet.pupilName, "Bob");
    EXPECT_EQ(f.state->sheet.questionnaireName, "AUTRE.QCM");
    // A refused sheet leaves a mixed state: names from B.REP, start and answers from A.REP. After
    // a false result it must not be taken for one pupil's sheet.
    EXPECT_EQ(f.state->sheet.startText, "8h"); // still the previous sheet's
    EXPECT_EQ(f.state->sheet.answers, "\x01");
    EXPECT_EQ(f.files.opened, f.files.closed);
}

TEST(ReadAnswerSheet, FilesThatCannotBeReadAreRefused) {
    struct Case {
        const char* what;
        std::function<void(ReviewFixture&)> arrange;
    } cases[] = {
        {"missing", [](ReviewFixture&) {}},
        {"a folder named like an answer file",
         [](ReviewFixture& f) { std::filesystem::create_directory(f.folder.path() / "A.REP"); }},
        {"a read that fails in line 3",
         [](ReviewFixture& f) {
             f.putSheet("A.REP", {.pupil = "Ana", .questionnaire = "T.QCM"});
             f.files.failReadAfter = 14;
         }},
        {"a read that fails in line 1",
         [](ReviewFixture& f) {
             f.putSheet("A.REP", {.pupil = "Ana", .questionnaire = "T.QCM"});
             f.files.failReadAfter = 1;
         }},
        {"a name too long for the full path",
         [](ReviewFixture& f) { f.state->answerFileName = std::string(250, 'r'); }},
    };
    for (const auto& c : cases) {
        ReviewFixture f;
        f.select("T.QCM", "A.REP");
        // Comes after select, because the last row replaces the answer file name that select
        // stored.
        c.arrange(f);
        EXPECT_FALSE(ReadAnswerSheet(*f.state, f.context)) << c.what;
        EXPECT_EQ(f.boxes.texts(), OpenFailed) << c.what;
        EXPECT_EQ(f.files.opened, f.files.closed) << c.what;
    }
}

TEST(ReadAnswerSheet, AnswerFileIsLookedForInTheQuestionnairesFolder) {
    ReviewFixture f;
    f.putSheet("classe/A.REP", {.pupil = "Ana", .questionnaire = "T.QCM"});
    f.select("classe/T.QCM", "A.REP");
    EXPECT_EQ(answerFilePath(*f.state), f.folder.prefix() + "classe/A.REP");
    EXPECT_TRUE(ReadAnswerSheet(*f.state, f.context));
}

// Closing a file opened for reading loses nothing: a sheet read whole is
// accepted when its close fails, in the view and in both correction runs.
TEST(ReadAnswerSheet, ACloseThatFailsAfterAWholeReadIsAccepted) {
    ReviewFixture f;
    f.putQuestionnaire("T.QCM", {{"Un", {{"a", true}, {"b"}}}});
    f.putSheet("A.REP",
               {.pupil = "Alice", .questionnaire = "T.QCM", .answers = {samples::ticks({1})}});
    f.select("T.QCM", "A.REP");
    // Stays set to the end of the test, so the refused sheet below is closed with a failure too.
    f.files.failClose = true;
    EXPECT_TRUE(ReadAnswerSheet(*f.state, f.context));
    EXPECT_EQ(f.boxes.texts(), Texts{});
    EXPECT_EQ(f.state->sheet.pupilName, "Alice");
    EXPECT_EQ(f.files.closed, 1);

    // A sheet of another questionnaire is still refused, a cut one too.
    f.putSheet("B.REP", {.pupil = "Bruno", .questionnaire = "AUTRE.QCM"});
    f.select("T.QCM", "B.REP");
    EXPECT_FALSE(ReadAnswerSheet(*f.state, f.context));
    // A single text shows that the failing close added no box of its own to the refusal.
    EXPECT_EQ(f.boxes.texts(), Mismatch);
}
