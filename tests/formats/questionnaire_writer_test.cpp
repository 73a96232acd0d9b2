// Records written from scratch and records kept byte for byte, and the
// atomic save that puts them on disk.
#include "atomic_save.h"
#include "questionnaire_records.h"
#include "sample_class.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace talora;
using namespace talora::testing;

namespace {

// What a record says, as the reviewer reads it.
QuestionContent contentOf(const QuestionRecord& r) {
    // Proposals are numbered 1 to 8 in the record and 0 to 7 in the content arrays, hence the
    // shift by one.
    QuestionContent c;
    c.questionText = r.questionText().str();
    for (std::size_t k = 0; k < 8; ++k) {
        c.proposalTexts[k] = r.proposalText(static_cast<int>(k) + 1).str();
        c.correct[k] = r.isCorrect(static_cast<int>(k) + 1);
    }
    return c;
}

// Every byte drawn at random: lengths past the field, flags that are neither
// 0 nor 1, filler everywhere.
QuestionRecord oddRecord(unsigned seed) {
    // The same seed gives the same record, so the seed printed on failure is enough to rebuild it.
    std::mt19937 random(seed);
    QuestionRecord r;
    for (auto& b : r.bytes) {
        b = static_cast<std::uint8_t>(random());
    }
    // Each proposal takes 110 bytes from 474 on: a length byte, 108 bytes of text and a flag. The
    // first flag is therefore at 474 + 109 = 583 and the second proposal starts at 584.
    r.bytes[474] = 200;     // a proposal length above its capacity
    r.bytes[583] = 0x7F;    // a flag that is not 1
    r.bytes[584 + 109] = 0; // a false flag
    return r;
}

} // namespace

TEST(QuestionnaireWriter, SampleClassSavedUnchangedGivesTheSameBytes) {
    const std::string file = samples::questionnaireFile(samples::geographyQuestions());
    // The file is cut into whole records. Bytes left over after the last one would be dropped here
    // and make the final comparison fail.
    std::vector<QuestionRecord> records(file.size() / QuestionRecordSize);
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::copy_n(file.begin() + static_cast<long>(i * QuestionRecordSize), QuestionRecordSize,
                    records[i].bytes.begin());
    }
    std::vector<QuestionRecord> saved;
    for (const auto& r : records) {
        // Each record is rewritten with the content just read from it, which must count as no
        // change at all.
        saved.push_back(*updatedQuestionRecord(r, contentOf(r)));
    }
    EXPECT_EQ(questionnaireBytes(saved), file);
}

TEST(QuestionnaireWriter, OddBytesInEveryAreaSurviveUnchangedAndAroundAnEdit) {
    for (unsigned seed = 1; seed <= 50; ++seed) {
        const QuestionRecord original = oddRecord(seed);
        QuestionContent q = contentOf(original);
        // The content cannot express a length of 200 or a flag of 0x7F, so equality here shows
        // that areas whose meaning is unchanged are taken from the original record, not written
        // again.
        EXPECT_EQ(updatedQuestionRecord(original, q)->bytes, original.bytes) << seed;

        // One proposal's text and one key changed: only their bytes move.
        q.proposalTexts[2] = "Nouveau";
        // Byte 583 is 0x7F, which reads as correct, so the flip makes it false and the byte is
        // expected to become 0.
        q.correct[0] = !q.correct[0];
        const auto written = *updatedQuestionRecord(original, q);
        // This is 474 + 220 = 694. The new text may touch bytes 694 to 701, one length byte and
        // seven letters; the old filler after them and the flag at 803 must stay.
        const std::size_t third = 474 + 2 * 110;
        for (std::size_t i = 0; i < QuestionRecordSize; ++i) {
            const bool text = i >= third && i <= third + 7;
            if (i == 583) {
                EXPECT_EQ(written.bytes[i], q.correct[0] ? 1 : 0);
            } else if (!text) {
                ASSERT_EQ(written.bytes[i], original.bytes[i]) << "seed " << seed << " byte " << i;
            }
        }
        EXPECT_EQ(written.bytes[third], 7);
        EXPECT_EQ(written.proposalText(3), "Nouveau");
    }
}

TEST(QuestionnaireWriter, AKeyThatKeepsItsMeaningKeepsItsByte) {
    QuestionRecord original = oddRecord(7);
    original.bytes[583] = 0x7F; // correct, written by another tool as 0x7F
    QuestionContent q = contentOf(original);
    // Guards the test's premise: if 0x7F did not read as correct, the check on the kept byte would
    // prove nothing.
    ASSERT_TRUE(q.correct[0]);
    // Another field changes so that the record really differs from the original while the key does
    // not.
    q.questionText = "Autre question";
    EXPECT_EQ(updatedQuestionRecord(original, q)->bytes[583], 0x7F);
}

TEST(QuestionnaireWriter, NewRecordHasZerosOutsideItsTexts) {
    QuestionContent c;
    c.questionText = "Capitale ?";
    c.proposalTexts[0] = "Paris";
    c.proposalTexts[1] = "Lyon";
    c.correct[0] = true;
    c.correct[7] = true; // an empty slot marked correct stays so
    const auto r = *newQuestionRecord(c);
    // The braces zero the whole array, so the comparison also checks the unused text space and the
    // flags that were not set.
    std::array<std::uint8_t, QuestionRecordSize> expected{};
    expected[0] = 10;
    std::copy_n("Capitale ?", 10, expected.begin() + 1);
    expected[474] = 5;
    std::copy_n("Paris", 5, expected.begin() + 475);
    expected[583] = 1;
    expected[584] = 4;
    std::copy_n("Lyon", 4, expected.begin() + 585);
    // The eighth flag: 474 + 7 * 110 + 109 = 1353.
    expected[1353] = 1;
    EXPECT_EQ(r.bytes, expected);
}

TEST(QuestionnaireWriter, TextsThatDoNotFitAreRefusedNotCut) {
    QuestionContent c;
    // Both texts are at their limit, 255 bytes for the question and 108 for a proposal, and must
    // still be accepted; one byte more on either is then refused.
    c.questionText = std::string(255, 'q');
    c.proposalTexts[5] = std::string(108, 'p');
    ASSERT_TRUE(newQuestionRecord(c));
    EXPECT_EQ(newQuestionRecord(c)->proposalText(6).size(), 108u);
    c.proposalTexts[5] += 'p';
    EXPECT_FALSE(newQuestionRecord(c));
    EXPECT_FALSE(updatedQuestionRecord(oddRecord(3), c));
    // Puts the proposal back to 108 bytes, so the next refusal can come from the 256-byte question
    // alone.
    c.proposalTexts[5].pop_back();
    c.questionText += 'q';
    EXPECT_FALSE(newQuestionRecord(c));
}

TEST(AtomicSave, KeepsThePreviousVersionAsBackupAndLeavesNoTemporaryFile) {
    TempFolder folder;
    const std::string path = folder.write("GEO.QCM", std::string("old bytes"));
    ASSERT_TRUE(saveFileAtomically(path, "new bytes").saved);
    EXPECT_EQ(readText(path), "new bytes");
    EXPECT_EQ(readText(backupPathOf(path)), "old bytes");
    // A second save replaces the backup too: it now holds the version just before, and the first
    // content is gone. Two names in the folder means the file and its backup, nothing else.
    ASSERT_TRUE(saveFileAtomically(path, "newest").saved);
    EXPECT_EQ(readText(backupPathOf(path)), "new bytes");
    EXPECT_EQ(namesIn(folder.path()).size(), 2u);
}

TEST(AtomicSave, FailuresLeaveThePreviousFileAndSayWhyInFrench) {
    TempFolder folder;
    const auto missing = saveFileAtomically(folder.prefix() + "nulle/part/X.QCM", "x");
    EXPECT_FALSE(missing.saved);
    EXPECT_NE(missing.error.find("le dossier n'existe pas"), std::string::npos) << missing.error;

    // A folder already holds the target name, so the save must fail and leave that folder in
    // place.
    std::filesystem::create_directory(folder.path() / "DOSSIER.QCM");
    const auto onFolder = saveFileAtomically(folder.prefix() + "DOSSIER.QCM", "x");
    EXPECT_FALSE(onFolder.saved);
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "DOSSIER.QCM"));
}

TEST(AtomicSave, AFullDiskIsAFailureAndTheOldFileStays) {
    // /dev/full takes no byte: a folder cannot live there, so the full disk
    // is reached through a file-size limit instead, which the product treats
    // as an ordinary write failure.
    TempFolder folder;
    const std::string path = folder.write("GEO.QCM", std::string("old"));
    // Going past the limit raises SIGXFSZ, which ends the process by default. Once ignored, the
    // write fails with an error code instead.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // The soft limit alone is lowered. The hard one is kept, so the process may raise the soft
    // limit again.
    small.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &small);
    const auto outcome = saveFileAtomically(path, std::string(5000, 'x'));
    // Restored before any check, so that output from the test run is not held to 1000 bytes.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(outcome.saved);
    EXPECT_EQ(readText(path), "old");
    // One name means that the failed save left neither a temporary file nor a backup behind.
    EXPECT_EQ(namesIn(folder.path()).size(), 1u);
}

TEST(AtomicSave, KilledMidWriteLeavesTheOldFileOrTheNewOneNeverAPiece) {
    TempFolder folder;
    const std::string old(3 * QuestionRecordSize, 'o');
    const std::string path = folder.write("GEO.QCM", old);
    const std::string fresh(40u << 20, 'n'); // long enough to be caught writing
    for (int round = 0; round < 3; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child saves in an endless loop and never returns into the test framework; the kill
        // is its way out.
        if (child == 0) {
            for (;;) {
                saveFileAtomically(path, fresh, false);
            }
        }
        ::usleep(static_cast<useconds_t>(20000 + 30000 * round));
        ::kill(child, SIGKILL);
        // Waiting for the child to end comes before reading, so nothing can still be writing to
        // the file. The kills come after about 20, 50 and 80 ms to hit different moments of a
        // save.
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::string now = readText(path);
        // From the second round on, the file may already hold the new content, so either version
        // is accepted in each round. The size printed on failure shows how much of a partial file
        // was there.
        EXPECT_TRUE(now == old || now == fresh) << now.size();
    }
}
