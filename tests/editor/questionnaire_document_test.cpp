// Opening and saving through the editor, and the marks it previews with the
// reviewer's own core.
#include "class_results.h"
#include "marking/grading_scale_file.h"
#include "questionnaire_document.h"
#include "recording_boxes.h"
#include "sample_class.h"
#include "scale_list.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <random>

using namespace talora;
using namespace talora::editor;
using namespace talora::testing;

// Checks that the editor keeps a questionnaire file's bytes, refuses to save what would not fit,
// and marks a class as the reviewer does. Tests that need files work in a TempFolder of their own,
// opening a questionnaire into memory, changing it there and either saving it or passing it to
// previewMarks with a scale. The reviewer's own functions, run on the same files, supply the
// expected marks and coefficients. The scale list typed as text is checked on its own, without
// files.
TEST(QuestionnaireDocument, SampleClassOpenedAndSavedUnchangedGivesTheSameBytes) {
    TempFolder folder;
    samples::writeSampleClass(folder.path());
    const std::string path = folder.prefix() + "GEO.QCM";
    const std::string before = readText(path);
    const auto opened = openQuestionnaire(path);
    ASSERT_TRUE(opened.questionnaire) << opened.error;
    EXPECT_EQ(opened.questionnaire->questions.size(), 10u);
    ASSERT_TRUE(saveQuestionnaire(path, *opened.questionnaire).saved);
    EXPECT_EQ(readText(path), before);
    EXPECT_EQ(readText(backupPathOf(path)), before);
}

TEST(QuestionnaireDocument, OddRecordsKeepEveryByteAroundWhatChanged) {
    TempFolder folder;
    // A fixed seed gives the same bytes on every run, so a failure can be repeated. Random bytes
    // also fill key bytes with values other than 0 and 1, which must come back untouched when
    // nothing was edited.
    std::mt19937 random(1380);
    std::string bytes(3 * QuestionRecordSize, '\0');
    for (auto& b : bytes) {
        b = static_cast<char>(random());
    }
    const std::string path = folder.write("ODD.QCM", bytes);
    auto q = *openQuestionnaire(path).questionnaire;
    ASSERT_TRUE(saveQuestionnaire(path, q).saved);
    EXPECT_EQ(readText(path), bytes);

    // The second question moved first and its first proposal's key flipped:
    // the records move whole, one byte changes.
    ASSERT_TRUE(moveQuestion(q, 1, -1));
    q.questions[0].proposals[0].correct = !q.questions[0].proposals[0].correct;
    ASSERT_TRUE(saveQuestionnaire(path, q).saved);
    std::string expected = bytes.substr(QuestionRecordSize, QuestionRecordSize) +
                           bytes.substr(0, QuestionRecordSize) +
                           bytes.substr(2 * QuestionRecordSize);
    // Offset 583 is the key byte of a record's first proposal. Index 583 falls in the record now
    // standing first, the old second one. An edited key is written as plain 1 or 0, whatever byte
    // stood there before.
    expected[583] = q.questions[0].proposals[0].correct ? 1 : 0;
    EXPECT_EQ(readText(path), expected);
}

TEST(QuestionnaireDocument, RefusesWhatItCannotSaveWhole) {
    TempFolder folder;
    EditedQuestionnaire q;
    // A questionnaire without questions is refused.
    EXPECT_FALSE(saveQuestionnaire(folder.prefix() + "VIDE.QCM", q).saved);
    q.questions.resize(2);
    // Index 1 is the question the message calls "La question 2": the teacher's numbering starts at
    // 1.
    q.questions[1].proposals[3].text = std::string(109, 'x');
    const auto outcome = saveQuestionnaire(folder.prefix() + "LONG.QCM", q);
    EXPECT_FALSE(outcome.saved);
    EXPECT_EQ(outcome.error, "La question 2 a un texte trop long : rien n'est enregistré.");
    // The refusal comes before the target is created, so not even an empty file appears.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "LONG.QCM"));

    const std::string bad = folder.write("COURT.QCM", std::string(1000, 'x'));
    EXPECT_FALSE(openQuestionnaire(bad).questionnaire);
}

TEST(QuestionnaireDocument, MarksAsTheReviewerGivesThem) {
    TempFolder folder;
    samples::writeSampleClass(folder.path());
    const std::string path = folder.prefix() + "GEO.QCM";
    const auto q = *openQuestionnaire(path).questionnaire;
    const ScaleOnDisk disk = readScaleBeside(path);
    ASSERT_TRUE(disk.scale);
    EXPECT_EQ(disk.line, "1&-0.5~-1#-0.5");
    const MarksPreview preview = previewMarks(q, *disk.scale, path);

    RecordingBoxes boxes;
    HostFileSystem files;
    ReviewContext context{boxes, files, "talovue"};
    ReviewState state;
    const auto results = CollectClassResults(state, context, path);
    ASSERT_TRUE(results);
    // Must hold before the loop, which pairs both lists by index and so also checks that they come
    // in the same order.
    ASSERT_EQ(preview.sheets.size(), results->pupils.size());
    for (std::size_t i = 0; i < preview.sheets.size(); ++i) {
        EXPECT_EQ(preview.sheets[i].answerFile, results->pupils[i].answerFile());
        EXPECT_EQ(preview.sheets[i].mark, results->pupils[i].proposedMark);
    }
    // Every correct proposal of the sample: the perfect sheet's mark.
    int correct = 0;
    for (const auto& question : q.questions) {
        for (const auto& p : question.proposals) {
            correct += p.correct ? 1 : 0;
        }
    }
    // The good-answer coefficient is 1 here, so the perfect mark equals the count of correct
    // proposals. Small whole numbers are exact in Real48, hence the comparison without tolerance.
    EXPECT_EQ(preview.perfect.toExtended(), static_cast<long double>(correct));
    EXPECT_TRUE(preview.empty.isZero());
    EXPECT_EQ(answerFilesOf(path).size(), results->pupils.size() + 0u);
}

TEST(QuestionnaireDocument, ChangingAKeyChangesTheClassMarks) {
    TempFolder folder;
    samples::writeSampleClass(folder.path());
    const std::string path = folder.prefix() + "GEO.QCM";
    auto q = *openQuestionnaire(path).questionnaire;
    const GradingScale scale = *readScaleBeside(path).scale;
    const auto before = previewMarks(q, scale, path);
    // Question 1's key moved from "Paris" to "Lyon": Alice, perfect before,
    // loses a good answer, gets a bad one and a forgotten one.
    q.questions[0].proposals[1].correct = false;
    q.questions[0].proposals[0].correct = true;
    // Only the questionnaire in memory has changed, GEO.QCM has not been saved: the preview counts
    // edits still unsaved.
    const auto after = previewMarks(q, scale, path);
    ASSERT_EQ(before.sheets[0].answerFile, "ALICE.REP");
    // With the scale 1&-0.5~-1#-0.5 the good answer lost takes 1, the bad one 1 and the forgotten
    // one 0.5, together 2.5.
    EXPECT_EQ(after.sheets[0].mark.toExtended(), before.sheets[0].mark.toExtended() - 2.5L);
}

TEST(ScaleList, FourCoefficientsInFileOrder) {
    const auto scale = scaleFromList("1,-0.5,-1,-0.5");
    ASSERT_TRUE(scale);
    EXPECT_EQ(gradingScaleLine(*scale), "1&-0.5~-1#-0.5");
    // In turn: three values, five values, a semicolon that leaves only three comma-separated
    // parts, a part that is no number, and an empty list.
    for (const char* bad : {"1,-0.5,-1", "1,-0.5,-1,-0.5,2", "1,-0.5;-1,0", "1,x,-1,0", ""}) {
        EXPECT_FALSE(scaleFromList(bad)) << bad;
    }
}

// The editor shows and previews with the scale TALOVUE marks with: a bad
// field is its default coefficient, in the editor as in the reviewer.
TEST(QuestionnaireDocument, ScaleBesideIsTakenAsTheReviewerTakesIt) {
    const GradingScale defaults;
    const auto r48 = [](long double v) { return Real48::nearest(v); };
    struct Case {
        const char* line;
        // True when all four fields of the line can be read as numbers.
        bool allGood;
        GradingScale taken;
    };
    const Case cases[] = {
        {"2&-0.5~-1#-0.25\r\n", true, {r48(2), r48(-0.5L), r48(-1), r48(-0.25L)}},
        {"2&x~-1#-0.25\r\n", false, {r48(2), defaults.coefForgotten, r48(-1), r48(-0.25L)}},
        {"2&-0.5~-1#moins\r\n", false, {r48(2), r48(-0.5L), r48(-1), defaults.coefHelp}},
        {"2&-0.5~-1\r\n", false, {r48(2), r48(-0.5L), r48(-1), defaults.coefHelp}},
        {"trois\r\n", false, defaults},
        {"", false, defaults},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        TempFolder folder;
        samples::writeSampleClass(folder.path());
        const std::string qcm = folder.prefix() + "GEO.QCM";
        // The empty case still creates a file of zero bytes, so the scale counts as existing
        // though it holds no coefficient.
        folder.write("GEO.BAR", std::string(c.line));
        const ScaleOnDisk disk = readScaleBeside(qcm);
        EXPECT_TRUE(disk.exists);
        // The optional scale is set only when every field is good, while taken is filled in either
        // way, with defaults standing in for the bad fields.
        EXPECT_EQ(disk.scale.has_value(), c.allGood);
        EXPECT_EQ(disk.taken, c.taken);
        RecordingBoxes boxes;
        HostFileSystem files;
        const ReviewContext context{boxes, files};
        EXPECT_EQ(ReadGradingScale(gradingScaleFileOf(qcm), context), disk.taken);
        // The reviewer shows a box exactly when a field was bad. The recorder is new for each
        // case, so boxes from an earlier one cannot count.
        EXPECT_EQ(boxes.boxes.empty(), c.allGood);
    }
}
