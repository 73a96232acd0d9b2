/*
 * Checks what becomes of a name as a pupil types it. checkPupilName turns UTF-8 into the one-byte
 * code page and trims it, or returns NameRefused with a message for the pupil. answerFileBase then
 * reduces the kept name to capitals and digits, and answerFileName adds a number and the
 * extension. The tables pair each input with its result.
 */
#include "pupil_name.h"

#include <gtest/gtest.h>

using namespace talora::taker;

// The expected bytes are those of the code page: "É" is two bytes when typed and the single byte
// C9 when kept. A tab at the end is trimmed here, while one inside a name is refused in the next
// test.
TEST(PupilName, KeptInTheCodePageWithoutTheBlanksAround) {
    struct Case {
        const char* typed;
        std::string ansi;
    } cases[] = {
        {"Alice", "Alice"},
        {"  MARTIN Élodie\t", "MARTIN \xC9lodie"},
        {"Zoë N'Diaye-Œuvray", "Zo\xEB N'Diaye-\x8Cuvray"},
        {"Ça 2€", "\xC7"
                  "a 2\x80"},
        // No-break spaces around the name go as blanks do; inside, one stays.
        {"\xC2\xA0 Alice\xC2\xA0", "Alice"},
        {"Jean\xC2\xA0"
         "Dupont\xE2\x80\xAF",
         "Jean\xA0"
         "Dupont"},
    };
    for (const auto& c : cases) {
        const auto checked = checkPupilName(c.typed);
        ASSERT_TRUE(std::holds_alternative<std::string>(checked)) << c.typed;
        EXPECT_EQ(std::get<std::string>(checked), c.ansi);
    }
}

TEST(PupilName, RefusedWithAMessageThatSaysWhy) {
    struct Case {
        std::string typed;
        // Only a part of the message is held; an empty part marks a name that must be accepted,
        // such as the one of 127 + 128 = 255 letters.
        const char* messagePart;
    } cases[] = {
        {"", "Écris ton nom"},
        {"   ", "Écris ton nom"},
        // Blanks a keyboard makes without a space bar.
        {"\xC2\xA0", "Écris ton nom"},                    // no-break space
        {"\xC2\xA0\xC2\xA0 \t\xC2\xA0", "Écris ton nom"}, // mixed with others
        {"\xE2\x80\xAF\xE2\x80\x83", "Écris ton nom"},    // narrow no-break, em space
        {"\xE3\x80\x80", "Écris ton nom"},                // ideographic space
        {"Alice\rB", "retour à la ligne"},
        {"Alice\nB", "retour à la ligne"},
        {"Ali\x1a"
         "ce",
         "Ctrl-Z"},
        {"Ali\tce", "contrôle"},
        {"Ali\xC2\x81"
         "ce",
         "contrôle"},          // U+0081
        {"Ali ☺ ce", "« ☺ »"}, // not in the code page
        {"Łukasz", "« Ł »"},
        {"Ali\xFF"
         "ce",
         "illisibles"}, // not UTF-8
        {std::string(256, 'a'), "trop long : 255 caractères au plus (ici 256)"},
        {std::string(127, 'a') + std::string(128, 'e') /* fits */, ""},
    };
    for (const auto& c : cases) {
        const auto checked = checkPupilName(c.typed);
        if (std::string_view(c.messagePart).empty()) {
            EXPECT_TRUE(std::holds_alternative<std::string>(checked));
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<NameRefused>(checked)) << c.typed;
        EXPECT_NE(std::get<NameRefused>(checked).message.find(c.messagePart), std::string::npos)
            << std::get<NameRefused>(checked).message;
    }
    // 255 accented letters are 255 bytes in the code page, though 510 in UTF-8.
    std::string e255;
    for (int i = 0; i < 255; ++i) {
        e255 += "é";
    }
    EXPECT_TRUE(std::holds_alternative<std::string>(checkPupilName(e255)));
    // One letter more makes 256 bytes, which shows that the limit is counted after the conversion.
    EXPECT_TRUE(std::holds_alternative<NameRefused>(checkPupilName(e255 + "é")));
}

// Accents go and ligatures are spelled out, as "ß" becomes "SS". Blanks, dots and slashes are
// dropped, so a name cannot lead into another folder. A name with nothing left becomes ELEVE, and
// forty letters come back cut.
TEST(PupilName, AnswerFileNameOfLettersAndDigits) {
    struct Case {
        std::string ansi;
        const char* base;
    } cases[] = {
        {"MARTIN \xC9lodie", "MARTINELODIE"},
        {"l\xE6titia \x9C"
         "dipe",
         "LAETITIAOEDIPE"},
        {"Jean-Fran\xE7ois 2", "JEANFRANCOIS2"},
        {"../../etc/passwd", "ETCPASSWD"},
        {"***", "ELEVE"},
        {"\xDF"
         "tra\xDF"
         "e",
         "SSTRASSE"},
        {std::string(40, 'x'), "XXXXXXXXXXXXXXXXXXXXXXXX"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(answerFileBase(c.ansi), c.base) << c.ansi;
    }
    // The first choice carries no number; numbers start to show at 2.
    EXPECT_EQ(answerFileName("ALICE", 1), "ALICE.REP");
    EXPECT_EQ(answerFileName("ALICE", 2), "ALICE2.REP");
}
