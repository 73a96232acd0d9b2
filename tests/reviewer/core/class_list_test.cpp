/*
 * Checks the roll call of a class, which compares a text file of pupil names with the sheets found
 * in a questionnaire's folder, and the verdicts drawn from a sheet's answer bytes. Names are
 * folded before they are compared, so list and sheets may differ in case, accents and blanks. The
 * list is converted to Windows-1252, the encoding of the sheets, when it is read. The roll call
 * needs the collected class results, and the verdicts need a loaded questionnaire.
 */
#include "class_answers.h"
#include "class_list.h"
#include "correction_runs.h"
#include "review_fixture.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace talora;
using namespace talora::testing;
using samples::ticks;

TEST(ClassList, NamesMeetWhateverTheirCaseAccentsAndBlanks) {
    struct Case {
        // A hex escape runs on through every hex digit after it. "\x8C" is therefore closed before
        // "dipe", or the d would become part of the number.
        std::string a, b; // Windows-1252
        bool same;
    };
    const Case cases[] = {
        {"Zo\xE9 Lambert", "ZOE LAMBERT", true},
        {"ZO\xC9 LAMBERT", "zo\xE9 lambert", true}, // É and é
        {"  Zoé Lambert \t", "Zoé Lambert", true},
        {"Zoé  Lambert", "Zoé Lambert", true},   // a run of blanks inside
        {"Zoé\xA0Lambert", "Zoé Lambert", true}, // a no-break space
        {"\x8C"
         "dipe",
         "OEDIPE", true}, // Œ
        {"\x9C"
         "uvre",
         "OEUVRE", true}, // œ
        {"\x8A"
         "imon",
         "simon", true}, // Š
        {"Ga\xEBlle", "Gaelle", true},
        {"Ines", "In\xE8s", true},
        {"Zoé Lambert", "Zoé Lamber", false},
        {"ZoéLambert", "Zoé Lambert", false}, // a blank is not nothing
        {"Jean-Luc", "Jean Luc", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(foldPupilName(c.a) == foldPupilName(c.b), c.same) << c.a << " / " << c.b;
    }
    // Blanks at both ends go, inner runs shrink to one, É loses its accent and letters become
    // capitals. One inner blank stays, which keeps "ZoéLambert" apart from "Zoé Lambert".
    EXPECT_EQ(foldPupilName("  \xC9lise  du  Pont "), "ELISE DU PONT");
}

// The bytes C3 A9 are é in UTF-8 and become E9; an E9 followed by CR is not valid UTF-8 and is
// kept as Windows-1252. The signature is not part of the first name, blank lines give no name, and
// a letter the code page lacks becomes a question mark.
TEST(ClassList, ReadsUtf8AndWindows1252WithAnyLineEnd) {
    const TempFolder folder;
    struct Case {
        const char* bytes;
        std::vector<std::string> names; // Windows-1252
    };
    const Case cases[] = {
        {"Zo\xC3\xA9\r\nL\xC3\xA9"
         "a\r\n",
         {"Zo\xE9", "L\xE9"
                    "a"}},                                  // UTF-8
        {"\xEF\xBB\xBFZo\xC3\xA9\nLou", {"Zo\xE9", "Lou"}}, // signature, LF, no end
        {"Zo\xE9\rL\xE9"
         "a\r",
         {"Zo\xE9", "L\xE9"
                    "a"}}, // Windows-1252, CR
        {"  Zo\xE9  \r\n\r\n \t \r\n\x9C"
         "dile\r\n\x1A",
         {"Zo\xE9", "\x9C"
                    "dile"}},            // blanks, Ctrl-Z
        {"Pawe\xC5\x82\r\n", {"Pawe?"}}, // no room in the code page
        {"", {}},
    };
    int i = 0;
    for (const auto& c : cases) {
        const std::string path = folder.write("L" + std::to_string(i++) + ".TXT", c.bytes);
        std::string error;
        const auto list = ReadClassList(path, &error);
        // Ends the test when there is no list, since the next line dereferences it.
        ASSERT_TRUE(list) << error;
        EXPECT_EQ(list->names, c.names) << c.bytes;
    }
    std::string error;
    EXPECT_FALSE(ReadClassList(folder.prefix() + "MANQUE.TXT", &error));
    EXPECT_NE(error.find("MANQUE.TXT"), std::string::npos);
    EXPECT_FALSE(ReadClassList(folder.path().string(), &error)); // a folder
}

TEST(ClassList, FoundBesideTheQuestionnaireInAnyCase) {
    const TempFolder folder;
    EXPECT_EQ(classListBeside(folder.prefix() + "T.QCM"), "");
    folder.write("classe.txt", "A\r\n");
    EXPECT_EQ(classListBeside(folder.prefix() + "T.QCM"), folder.prefix() + "classe.txt");
    // Both spellings now lie in the folder and the exact one wins. The answer changes between
    // calls, so the folder is looked at again.
    folder.write("CLASSE.TXT", "A\r\n");
    EXPECT_EQ(classListBeside(folder.prefix() + "T.QCM"), folder.prefix() + "CLASSE.TXT");
}

// The class's own reading of its folder finds the list that a reading of
// its own finds: exact spelling first, else the first in byte order; a
// folder of that name is no list.
TEST(ClassList, TheClassFindsTheListItsFolderReadingFound) {
    // In the fifth row the folder CLASSE.TXT is chosen for its exact spelling and then rejected,
    // without falling back to the file classe.txt. In the fourth, Classe.Txt goes first because C
    // is 0x43 and c is 0x63.
    struct Case {
        std::vector<std::string> files, folders;
        std::string found; // name in the folder, empty for none
    };
    const Case cases[] = {
        {{}, {}, ""},
        {{"classe.txt"}, {}, "classe.txt"},
        {{"classe.txt", "CLASSE.TXT"}, {}, "CLASSE.TXT"},
        {{"cLASSE.TXT", "Classe.Txt", "classe.txt"}, {}, "Classe.Txt"},
        {{"classe.txt"}, {"CLASSE.TXT"}, ""},
        {{"CLASSE.TXT.REP", "CLASSE.TX"}, {}, ""},
    };
    for (const auto& c : cases) {
        ReviewFixture f;
        f.putQuestionnaire("T.QCM", {{"Un", {{"a", true}, {"b"}}}});
        f.putSheet("A.REP", {.pupil = "Lou", .questionnaire = "T.QCM", .answers = {ticks({1})}});
        for (const auto& name : c.files) {
            f.folder.write(name, "Lou\r\n");
        }
        for (const auto& name : c.folders) {
            std::filesystem::create_directory(f.folder.path() / name);
        }
        const std::string qcm = f.folder.prefix() + "T.QCM";
        const auto results = CollectClassResults(*f.state, f.context, qcm);
        ASSERT_TRUE(results);
        const std::string expected = c.found.empty() ? "" : f.folder.prefix() + c.found;
        EXPECT_EQ(classListBeside(qcm, *results), expected) << c.found;
        EXPECT_EQ(classListBeside(qcm), expected) << c.found;
    }
}

TEST(ClassList, AbsentPupilsAndUnknownNames) {
    ReviewFixture f;
    f.putQuestionnaire("T.QCM", {{"Un", {{"a", true}, {"b"}}}});
    // Texts given in UTF-8, written in Windows-1252.
    f.putSheet("A.REP",
               {.pupil = "ZOÉ LAMBERT", .questionnaire = "T.QCM", .answers = {ticks({1})}});
    f.putSheet("B.REP", {.pupil = "Inconnu", .questionnaire = "T.QCM", .answers = {ticks({1})}});
    f.putSheet("C.REP", {.pupil = "Léa", .questionnaire = "AUTRE.QCM"}); // not a sheet of T
    const auto results = CollectClassResults(*f.state, f.context, f.folder.prefix() + "T.QCM");
    ASSERT_TRUE(results);
    ClassList list;
    list.path = "CLASSE.TXT";
    // Zoé meets ZOÉ LAMBERT of A.REP. Léa's sheet belongs to another questionnaire, so she is
    // absent. Max and MAX fold to one name, reported once in its first spelling.
    list.names = {"Zo\xE9 Lambert",
                  "L\xE9"
                  "a",
                  "Max", "MAX"};
    const ClassRoll roll = CallRoll(list, *results);
    EXPECT_EQ(roll.absent, (std::vector<std::string>{"L\xE9"
                                                     "a",
                                                     "Max"}));
    ASSERT_EQ(roll.unknown.size(), 1u);
    EXPECT_EQ(roll.unknown[0].answerFile, "B.REP");
    EXPECT_EQ(roll.unknown[0].pupilName, "Inconnu");
}

TEST(ClassAnswers, TickedNumbersAndVerdicts) {
    // Bit n - 1 stands for answer n: 0x05 is 1 + 4, bits 0 and 2, so answers 1 and 3.
    EXPECT_EQ(tickedNumbers(0x05), "1 3");
    EXPECT_EQ(tickedNumbers(0), "");
    EXPECT_EQ(tickedNumbers(0xFF), "1 2 3 4 5 6 7 8");
    ReviewFixture f;
    f.putQuestionnaire("T.QCM", {{"Un", {{"a", true}, {"b"}}},
                                 {"Deux", {{"a", true}, {"b", true}}},
                                 {"Trois", {{"a"}, {"b"}}},
                                 {"Quatre", {{"a", true}}}});
    f.select("T.QCM");
    ASSERT_TRUE(loadChosenQuestionnaire(*f.state, f.context, f.folder.prefix() + "T.QCM"));
    AnswerSheet sheet;
    // The braces build the string from three single bytes, so the final 0 is question 3's answer
    // byte and not a terminator.
    sheet.answers = std::string{ticks({1}), ticks({1}), 0}; // question 4 has no byte
    const auto cells = answerCells(f.state->questionnaire, sheet.answers.view());
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[0].verdict, AnswerVerdict::AllRight);
    EXPECT_EQ(cells[1].verdict, AnswerVerdict::SomeWrong); // a correct one left out
    EXPECT_EQ(cells[1].ticked, "1");
    EXPECT_EQ(cells[2].verdict, AnswerVerdict::AllRight); // nothing to tick, nothing ticked
    // The missing byte counts as nothing ticked. Question 3 has no tick either, but also no
    // correct answer to tick, so it is right; question 4 has one.
    EXPECT_EQ(cells[3].verdict, AnswerVerdict::NothingTicked);
    EXPECT_EQ(cells[3].ticked, "");
}
