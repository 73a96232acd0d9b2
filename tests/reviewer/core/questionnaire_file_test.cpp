/*
 * Checks how a questionnaire file becomes records in the review state, and how a record's fields
 * are found. A ReviewFixture supplies the folder, the selection, the message boxes and a file
 * layer that can be made to fail. LoadQuestionnaire reads the selected file in records of 1380
 * bytes, keeps at most twenty and reports trouble through a box. Failing to open keeps the earlier
 * questionnaire, while failing to read empties it.
 */
#include "marking/messages.h"
#include "questionnaire_file.h"
#include "review_fixture.h"

#include <gtest/gtest.h>

using namespace talora;
using namespace talora::testing;
using samples::Question;

namespace {
// The number in each text shows which record ended up at which index. "oui" is the correct
// proposal; "non" relies on the flag being false by default.
std::vector<Question> numbered(int n) {
    std::vector<Question> out;
    for (int i = 1; i <= n; ++i) {
        out.push_back({"Question " + std::to_string(i), {{"oui", true}, {"non"}}});
    }
    return out;
}
} // namespace

TEST(LoadQuestionnaire, CountsWholeRecordsAndFailsOnAShortOne) {
    struct Case {
        const char* what;
        std::string bytes;
        bool loaded;
        int count;
        std::vector<std::string> messages;
    } cases[] = {
        {"empty file: no message of its own", "", false, 0, {}},
        {"one record", samples::questionnaireFile(numbered(1)), true, 1, {}},
        {"twenty records", samples::questionnaireFile(numbered(20)), true, 20, {}},
        {"a longer file gives its first twenty",
         samples::questionnaireFile(numbered(23)),
         true,
         20,
         {}},
        {"short last record",
         samples::questionnaireFile(numbered(2)) + "x",
         false,
         0,
         {"Erreur en lecture du fichier."}},
        {"shorter than one record",
         std::string(1379, 'q'),
         false,
         0,
         {"Erreur en lecture du fichier."}},
    };
    for (const auto& c : cases) {
        ReviewFixture f;
        f.put("T.QCM", c.bytes);
        f.select("T.QCM");
        // Starting from 7 shows that a failed read sets the count to 0 rather than leaving it
        // alone. The two whole records before a short one are not kept either.
        f.state->questionnaire.count = 7; // an earlier questionnaire
        EXPECT_EQ(LoadQuestionnaire(*f.state, f.context), c.loaded) << c.what;
        EXPECT_EQ(f.state->questionnaire.count, c.count) << c.what;
        EXPECT_EQ(f.boxes.texts(), c.messages) << c.what;
        // Holds on the failing paths too: a short record must not leave the file open.
        EXPECT_EQ(f.files.opened, f.files.closed) << c.what << ": file left open";
    }
}

TEST(LoadQuestionnaire, TwentyFirstRecordNeverReachesTheBuffer) {
    ReviewFixture f;
    auto questions = numbered(21);
    f.putQuestionnaire("T.QCM", questions);
    f.select("T.QCM");
    ASSERT_TRUE(LoadQuestionnaire(*f.state, f.context));
    // Index 19 is the last record kept; a 21st written over it would show as "Question 21".
    EXPECT_EQ(f.state->questionnaire.records[19].questionText(), "Question 20");
}

TEST(LoadQuestionnaire, FileThatCannotBeOpenedLeavesTheOldQuestionnaire) {
    for (const char* name : {"MISSING.QCM", "FOLDER.QCM"}) {
        ReviewFixture f;
        f.putQuestionnaire("OLD.QCM", numbered(3));
        f.select("OLD.QCM");
        ASSERT_TRUE(LoadQuestionnaire(*f.state, f.context));
        // A folder bearing a questionnaire's name exists but cannot be opened as a file, so it
        // must end like the missing one.
        std::filesystem::create_directory(f.folder.path() / "FOLDER.QCM");
        f.select(name);
        EXPECT_FALSE(LoadQuestionnaire(*f.state, f.context)) << name;
        EXPECT_EQ(f.boxes.texts(), std::vector<std::string>{"Erreur à l'ouverture du fichier"});
        EXPECT_EQ(f.boxes.boxes[0].caption, "Erreur");
        EXPECT_EQ(f.boxes.boxes[0].icon, BoxIcon::Error);
        // Both the count and the records must survive, so the questionnaire loaded before stays
        // usable.
        EXPECT_EQ(f.state->questionnaire.count, 3) << name;
        EXPECT_EQ(f.state->questionnaire.records[2].questionText(), "Question 3");
    }
}

TEST(LoadQuestionnaire, ReadAndCloseFailures) {
    {
        ReviewFixture f;
        f.putQuestionnaire("T.QCM", numbered(3));
        f.select("T.QCM");
        // Record 2 covers bytes 1380 to 2759, so record 1 has been read whole and is still
        // dropped.
        f.files.failReadAfter = 2000; // a device error inside record 2
        EXPECT_FALSE(LoadQuestionnaire(*f.state, f.context));
        EXPECT_EQ(f.state->questionnaire.count, 0);
        EXPECT_EQ(f.boxes.texts(), std::vector<std::string>{"Erreur en lecture du fichier."});
        EXPECT_EQ(f.files.closed, 1);
    }
    {
        ReviewFixture f;
        f.putQuestionnaire("T.QCM", numbered(3));
        f.select("T.QCM");
        f.files.failClose = true; // reported, but the load stands
        EXPECT_TRUE(LoadQuestionnaire(*f.state, f.context));
        EXPECT_EQ(f.state->questionnaire.count, 3);
        EXPECT_EQ(f.boxes.texts(), std::vector<std::string>{"Impossible de fermer le fichier..."});
    }
}

TEST(QuestionRecord, FieldsAtTheirOffsetsFullLengthAndFillerIgnored) {
    Question q{std::string(255, 'Q'), {}};
    for (int k = 1; k <= 8; ++k) {
        // Each proposal has its own letter, so a wrong offset would show up as a neighbour's text.
        // Only proposals 3 and 6 are correct.
        q.proposals.push_back({std::string(108, static_cast<char>('a' + k - 1)), k % 3 == 0});
    }
    const auto bytes = samples::questionRecord(q);
    QuestionRecord r;
    std::copy(bytes.begin(), bytes.end(), r.bytes.begin());
    EXPECT_EQ(r.questionText(), std::string(255, 'Q'));
    for (int k = 1; k <= 8; ++k) {
        EXPECT_EQ(r.proposalText(k), std::string(108, static_cast<char>('a' + k - 1)));
        EXPECT_EQ(r.isCorrect(k), k % 3 == 0);
    }
    // The offsets themselves: proposal 8's text at 1244, its flag at 1353.
    EXPECT_EQ(bytes[1244], 108);
    EXPECT_EQ(bytes[1353], 0);
    EXPECT_EQ(bytes[583], 0);
    EXPECT_EQ(bytes[803], 1); // proposal 3 is correct
    // Any nonzero flag is correct; bytes after a text's length are not part of it.
    r.bytes[693] = 0x7F;
    EXPECT_TRUE(r.isCorrect(2));
    // Proposal 1 still holds 108 letters; only the length byte decides how many are read.
    r.bytes[474] = 3;
    EXPECT_EQ(r.proposalText(1), "aaa");
    // A length byte beyond the field's capacity stays inside the field.
    r.bytes[474] = 200;
    EXPECT_EQ(r.proposalText(1).size(), 108u);
}
