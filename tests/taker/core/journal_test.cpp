/*
 * Checks the journal of a pass, a text of header lines followed by one line per action. The first
 * tests build such texts with journalHeader and replay them with parseJournal; later ones go
 * through real files with JournalFile and readJournals, then through the sealed form with its key.
 * Two rules run through them: a line without its LF does not count, and a journal that cannot be
 * relied on is either refused or marked by its seal.
 */
#include "journal.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

using namespace talora::taker;
using talora::testing::TempFolder;

namespace {
// The header shared by the tests: three questions, so answers has three bytes and question numbers
// in the actions run from 1 to 3.
JournaledPass headerPass() {
    JournaledPass p;
    p.questionnairePath = "/c/TALORA/GÉO.QCM";
    p.contentHash = 0x0123456789abcdefull;
    p.questionCount = 3;
    p.pupilName = "MARTIN \xC9lodie";
    p.startText = "05/01/2027 09:00:07";
    return p;
}
} // namespace

TEST(Journal, ActionsReplayOnTheHeaderAndACutLastLineIsNotRead) {
    // The text stops without an LF after "set 3 2", as after a crash in the middle of a write.
    const std::string text = journalHeader(headerPass()) +
                             "set 1 5\nat 2\nset 2 13\nhelp 1\nset 1 4\nhelp 2\nat 3\nset 3 2";
    const auto pass = parseJournal(text);
    ASSERT_TRUE(pass);
    EXPECT_EQ(pass->questionnairePath, "/c/TALORA/GÉO.QCM");
    EXPECT_EQ(pass->contentHash, 0x0123456789abcdefull);
    EXPECT_EQ(pass->pupilName, "MARTIN \xC9lodie");
    EXPECT_EQ(pass->startText, "05/01/2027 09:00:07");
    // "set" stores the whole tick mask of a question and does not toggle: "set 1 4" replaces the
    // earlier 5. The 13 is 1 + 4 + 8, propositions 1, 3 and 4.
    EXPECT_EQ(pass->answers, (std::vector<std::uint8_t>{4, 13, 0})); // "set 3 2" was cut
    // The journal counts questions from 1 and current from 0: "at 3" gives 2.
    EXPECT_EQ(pass->current, 2u);
    EXPECT_EQ(pass->helpCalls, 2);
    EXPECT_FALSE(pass->endText);
    EXPECT_FALSE(pass->writtenFile);

    // The leading LF completes the line that was cut above, so the same "set 3 2" now counts.
    const auto handed =
        parseJournal(text + "\nend 05/01/2027 09:30:00\nwritten " + toHex("MARTIN.REP") + "\n");
    ASSERT_TRUE(handed);
    EXPECT_EQ(handed->answers[2], 2);
    EXPECT_EQ(handed->endText, "05/01/2027 09:30:00");
    EXPECT_EQ(handed->writtenFile, "MARTIN.REP");
}

TEST(Journal, DamagedHeadersAreRefusedAndNonsenseActionsSkipped) {
    const std::string good = journalHeader(headerPass());
    EXPECT_TRUE(parseJournal(good));
    EXPECT_FALSE(parseJournal(good.substr(0, good.size() - 1))); // start line cut
    EXPECT_FALSE(parseJournal(""));
    // The first 16 characters are the form's name and number; only the number changes, so a header
    // announced as form 2 but without digests is refused.
    EXPECT_FALSE(parseJournal("TALOXE-JOURNAL 2" + good.substr(16)));
    std::string badStart = good;
    badStart.replace(badStart.find("05/01"), 2, "32");
    EXPECT_FALSE(parseJournal(badStart));

    // Each action but the last is out of range or unreadable: questions 4, 0 and 9 of three, masks
    // that do not fit a byte, a negative count, an unknown word, a bad date and bad hex. One bad
    // line must not stop the replay, so "set 2 7" still counts.
    const auto pass = parseJournal(good + "set 4 1\nset 0 1\nset 1 256\nset 1 -1\nat 9\nhelp -3\n"
                                          "bogus\nset 2 x\nend nowhen\nwritten zz\nset 2 7\n");
    ASSERT_TRUE(pass);
    EXPECT_EQ(pass->answers, (std::vector<std::uint8_t>{0, 7, 0}));
    EXPECT_EQ(pass->current, 0u);
    EXPECT_EQ(pass->helpCalls, 0);
    EXPECT_FALSE(pass->endText);
    EXPECT_FALSE(pass->writtenFile);
}

TEST(Journal, FilesAreNeverReplacedAndACutLineIsDroppedOnReopen) {
    TempFolder folder;
    const std::string dir = folder.prefix() + "state/talora/taloxe";
    const auto first =
        JournalFile::create(dir, "20270105-090007-MARTIN", journalHeader(headerPass()));
    // The same folder and name again, as when two passes start in the same second: create must
    // find another path.
    const auto second =
        JournalFile::create(dir, "20270105-090007-MARTIN", journalHeader(headerPass()));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->path(), second->path());
    ASSERT_TRUE(first->append("set 1 3"));
    // A crash cut the next line: "set 2 12" lost its last digit and LF.
    {
        std::FILE* f = std::fopen(first->path().c_str(), "ab");
        std::fputs("set 2 1", f);
        std::fclose(f);
    }
    const auto again = JournalFile::reopen(first->path());
    ASSERT_TRUE(again);
    // Without the drop on reopen this would run on from the cut text, as "set 2 1set 3 9", and
    // both actions would be lost.
    ASSERT_TRUE(again->append("set 3 9"));
    const auto passes = readJournals(dir);
    ASSERT_EQ(passes.size(), 2u);
    // The order in which readJournals returns the two is not relied on.
    const auto& kept = passes[0].journalPath == first->path() ? passes[0] : passes[1];
    EXPECT_EQ(kept.journalPath, first->path());
    EXPECT_EQ(kept.answers, (std::vector<std::uint8_t>{3, 0, 9}));
    EXPECT_EQ(talora::testing::readText(first->path()).find("set 2 1"), std::string::npos);
}

TEST(Journal, FolderFromXdgStateHome) {
    const char* saved = std::getenv("XDG_STATE_HOME");
    // A copy, because setenv may invalidate the text that getenv returned.
    const std::string keep = saved ? saved : "";
    ::setenv("XDG_STATE_HOME", "/var/tmp/st", 1);
    EXPECT_EQ(journalFolder(), "/var/tmp/st/talora/taloxe");
    ::setenv("XDG_STATE_HOME", "relative", 1); // not absolute: ignored
    ::setenv("HOME", "/home/ana", 1);
    EXPECT_EQ(journalFolder(), "/home/ana/.local/state/talora/taloxe");
    if (saved) {
        ::setenv("XDG_STATE_HOME", keep.c_str(), 1);
    } else {
        ::unsetenv("XDG_STATE_HOME");
    }
}

TEST(Journal, ASealedJournalReadsOnlyWithItsOwnKey) {
    const std::string text = journalHeader(headerPass()) + "set 1 5\nhelp 1\n";
    const JournalKey key{1, 2, 3};
    const std::string sealed = sealedJournal(text, key);
    EXPECT_EQ(sealed.rfind("TALOXE-JOURNAL 2 ", 0), 0u);
    const struct Case {
        const char* what;
        std::optional<JournalKey> key;
        JournalSeal seal;
        std::size_t brokenLine;
    } cases[] = {
        {"its own key", key, JournalSeal::Sealed, 0},
        {"another pass's key", JournalKey{1, 2, 4}, JournalSeal::Broken, 1},
        {"no key", std::nullopt, JournalSeal::KeyMissing, 0},
    };
    for (const auto& c : cases) {
        const auto pass = parseJournal(sealed, c.key);
        ASSERT_TRUE(pass) << c.what;
        EXPECT_EQ(pass->seal, c.seal) << c.what;
        EXPECT_EQ(pass->brokenLine, c.brokenLine) << c.what;
        // A broken seal or an absent key does not stop the reading: the answers come back, and the
        // caller decides from seal what to do with them.
        EXPECT_EQ(pass->answers[0], 5) << c.what;
    }
    // The same lines unsealed: a journal of the earlier form.
    EXPECT_EQ(parseJournal(text)->seal, JournalSeal::Unsealed);
    // Two lines swapped, a digest cut short.
    std::string swapped = sealed;
    const auto set = swapped.find("set 1 5");
    const auto help = swapped.find("help 1");
    swapped = swapped.substr(0, set) + swapped.substr(help) + swapped.substr(set, help - set);
    EXPECT_EQ(parseJournal(swapped, key)->brokenLine, 7u);
    std::string cut = sealed;
    // "set 1 5" and a blank take 8 characters, so offset 10 falls inside the digest.
    cut.erase(cut.find("set 1 5") + 10, 1);
    EXPECT_EQ(parseJournal(cut, key)->brokenLine, 7u);
}
