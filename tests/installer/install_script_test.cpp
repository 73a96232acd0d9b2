/*
 * Runs whole installations from small scripts and checks what each one leaves behind: outcome,
 * message boxes, folders, files, progress values and program-manager commands. A test builds its
 * own InstallerFixture, puts the script and any source files in place, sets faults or limits, and
 * only then calls Button1Click, with 0 as second argument so that the script is read. The
 * fixture's parts record into vectors and counters, which are compared after the call. The
 * diskette test also acts during the run, through a clock callback.
 */
#include "installer_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace talora {
namespace {

using testing::InstallerFixture;
using testing::readBytes;
namespace fs = std::filesystem;

const MessageBoxRequest Completed{BoxIcon::Information, "Information", "Installation terminée"};
const MessageBoxRequest Failed{BoxIcon::Error, "Erreur", "Erreur à l'installation"};
// Shown once for each prompt, so one run can collect several of these before its closing box.
const MessageBoxRequest Diskette{BoxIcon::Information, "Information",
                                 "Insérez la disquette suivante"};

// Copied through an iterator pair, so zero bytes and CR LF survive and a file can be compared with
// the exact string a test wrote.
std::string bytesOf(const fs::path& file) {
    const auto b = readBytes(file);
    return {b.begin(), b.end()};
}

// One script run on drive D, and what it left.
struct ScriptCase {
    const char* what;
    std::string script;
    // Also decides which box is expected and whether TALORA is still there after the run.
    bool completes;
    std::vector<std::string> foldersMade; // below D:\ besides TALORA
    // Nothing may exist under these names, neither folder nor file.
    std::vector<std::string> foldersNotMade;
    // The exact sequence of values shown; empty means that the bar was never set.
    std::vector<int> progress;
    std::vector<std::string> commands;
    // Empty leaves the host's real free space in force; a value replaces it for whichever drive is
    // asked.
    std::optional<std::int64_t> freeBytes;
};

// Members left out of a row are empty, so a row silent about progress or commands still demands
// that there were none. The "[LIBR" rows fix the limit: with 1000 bytes free a need of 1000 passes
// and 1001 fails, and -1 free fails even a need of 0. In the refused argument line, 255 "g" and
// "[REPE" make 260 bytes; cut at 255, its tail would look like a directive.
TEST(InstallScript, TableOfScripts) {
    const ScriptCase cases[] = {
        {"no directive", "Installation de TALORA\r\n\r\ncommentaire\r\n", true},
        {"empty script", "", true},
        {"lower-case keys and a leading blank are comments",
         "[repe\r\n\\LOW\r\n [REPE\r\n\\BLANK\r\n[REPE\r\n\\OK\r\n",
         true,
         {"OK"},
         {"LOW", "BLANK"}},
        {"what follows the five characters is not looked at",
         "[REPERTOIRE quelconque\r\n\\A\r\n[REPE\r\n\\A\\B\r\n",
         true,
         {"A", "A/B"}},
        {"an existing folder goes on", "[REPE\r\n\\TALORA\r\n[REPE\r\n\\X\r\n", true, {"X"}},
        {"a folder whose parent is missing ends the run",
         "[REPE\r\n\\NO\\SUCH\r\n[REPE\r\n\\AFTER\r\n",
         false,
         {},
         {"AFTER"}},
        {"the argument line is taken literally, blanks included",
         "[REPE\r\n\\MES DOCS \r\n",
         true,
         {"MES DOCS "}},
        {"progress: 150 and -1 change nothing, 100 fills the bar",
         "[PROG\r\n150\r\n[PROG\r\n-1\r\n[PROG\r\n100\r\n[PROG\r\n0\r\n",
         true,
         {},
         {},
         {100, 0}},
        {"progress with a number that is no integer", "[PROG\r\n12a\r\n", false},
        {"progress with blanks around the number", "[PROG\r\n 50\r\n", false},
        {"progress beyond 32 bits", "[PROG\r\n2147483648\r\n", false},
        {"progress at the 32-bit limits",
         "[PROG\r\n2147483647\r\n[PROG\r\n-2147483648\r\n[PROG\r\n+7\r\n",
         true,
         {},
         {},
         {7}},
        {"free space equal to the need passes",
         "[LIBR\r\n1000\r\n[REPE\r\n\\X\r\n",
         true,
         {"X"},
         {},
         {},
         {},
         1000},
        {"one byte more fails",
         "[LIBR\r\n1001\r\n[REPE\r\n\\X\r\n",
         false,
         {},
         {"X"},
         {},
         {},
         1000},
        {"a drive that cannot be queried has -1 bytes",
         "[LIBR\r\n0\r\n",
         false,
         {},
         {},
         {},
         {},
         -1},
        {"free space with an empty number", "[LIBR\r\n\r\n", false},
        {"group and items, the item in the installation folder",
         "[GROU\r\nBrevia pour Windows\r\n[ITEM\r\nTALOVUE.EXE\r\n[ITEM\r\nA,B (1).EXE\r\n",
         true,
         {},
         {},
         {},
         {"[CreateGroup(Brevia pour Windows)]", "[AddItem(D:\\TALORA\\TALOVUE.EXE)]",
          "[AddItem(D:\\TALORA\\A,B (1).EXE)]"}},
        {"a group directive on the last line takes an empty name",
         "[GROU",
         true,
         {},
         {},
         {},
         {"[CreateGroup()]"}},
        {"an item directive on the last line, with CR LF",
         "[ITEM\r\n",
         true,
         {},
         {},
         {},
         {"[AddItem(D:\\TALORA\\)]"}},
        {"a progress directive on the last line fails on its empty number", "[PROG\r\n", false},
        {"the last line may be an argument line", "[REPE\r\n\\LAST", true, {"LAST"}},
        {"Ctrl-Z ends the script", "[REPE\r\n\\A\r\n\x1A[REPE\r\n\\B\r\n", true, {"A"}, {"B"}},
        {"a directive line over 255 bytes: the rest of it is skipped",
         "[REPE" + std::string(300, 'x') + "[REPE\r\n\\LONG\r\n",
         true,
         {"LONG"}},
        {"an argument line over 255 bytes is refused, never cut",
         "[REPE\r\n\\FIRST\r\n[GROU\r\n" + std::string(255, 'g') + "[REPE\r\n[REPE\r\n\\NEXT\r\n",
         false,
         {},
         {"FIRST", "NEXT"}},
        {"a diskette directive with 1, 0 or no seventh character asks nothing",
         "[DISK 1\r\n[DISK 0\r\n[DISK \r\n[DISK\r\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture for each row, because the recorders only append and a run removes the
        // program file.
        InstallerFixture f;
        f.writeScript(c.script);
        f.drives.freeBytes = c.freeBytes;
        const auto outcome = f.installer.Button1Click('D', 0);
        EXPECT_EQ(outcome, c.completes ? InstallOutcome::Completed : InstallOutcome::Failed);
        // Exactly one box: a warning before the closing message would fail the row too.
        EXPECT_EQ(f.boxes.boxes, std::vector{c.completes ? Completed : Failed});
        // A failed run takes back the installation folder it made.
        EXPECT_EQ(fs::is_directory(f.onDrive('D', "TALORA")), c.completes);
        for (const auto& folder : c.foldersMade) {
            EXPECT_TRUE(fs::is_directory(f.onDrive('D', folder))) << folder;
        }
        for (const auto& folder : c.foldersNotMade) {
            EXPECT_FALSE(fs::exists(f.onDrive('D', folder))) << folder;
        }
        // Values outside 0 to 100 must not reach the bar: 150, -1, 100, 0 gives {100, 0}.
        EXPECT_EQ(f.progress.shown, c.progress);
        EXPECT_EQ(f.conversation.sent, c.commands);
        // The flag stays set once a command has asked to wait, so one check covers the whole run.
        EXPECT_FALSE(f.conversation.waited);
        EXPECT_EQ(f.clock.afterPrompts, 0);
        // The program file goes and the window closes after a failed run as well as a completed
        // one.
        EXPECT_FALSE(f.programFileExists());
        EXPECT_EQ(f.windowsClosed, 1);
    }
}

// An entry is split at its first blank, so "MON FICHIER.TXT" keeps its own. After a leading "@"
// one more character is skipped, whatever it is: "@yB.BM_" names B.BM_ and "@@C.TXT" names C.TXT.
TEST(InstallScript, FileEntriesExpandedOrPlain) {
    InstallerFixture f;
    // The same bytes serve two entries, so the different results come from how the entries are
    // written, not from the content.
    const std::string compressed = testing::szddLiterals("expanded!");
    f.writeSource("A.EX_", compressed);
    f.writeSource("B.BM_", compressed); // plain: copied as it is, never expanded
    f.writeSource("C.TXT", "plain text\r\n");
    // SUB has to be made before the entry that copies into it, as a target in a missing folder
    // ends the run.
    f.writeScript("[REPE\r\n\\TALORA\\SUB\r\n"
                  "[FICH\r\n"
                  "xA.EX_ \\TALORA\\A.EXE\r\n"
                  "[FICH\r\n"
                  "@yB.BM_ \\TALORA\\B.BMP\r\n"
                  "[FICH\r\n"
                  "@@C.TXT \\TALORA\\SUB\\MON FICHIER.TXT\r\n"
                  "[FICH\r\n"
                  "-A.EX_ \\OUTSIDE.EXE\r\n");
    // Stops here on failure, since the files read below would be missing; the first box's text is
    // then printed.
    ASSERT_EQ(f.installer.Button1Click('D', 0), InstallOutcome::Completed) << f.boxes.texts()[0];
    EXPECT_EQ(bytesOf(f.onDrive('D', "TALORA/A.EXE")), "expanded!");
    EXPECT_EQ(bytesOf(f.onDrive('D', "TALORA/B.BMP")), compressed);
    EXPECT_EQ(bytesOf(f.onDrive('D', "TALORA/SUB/MON FICHIER.TXT")), "plain text\r\n");
    // The first character of an entry without "@" is skipped: "-A.EX_" is
    // the source "A.EX_", expanded, to anywhere on the target drive.
    EXPECT_EQ(bytesOf(f.onDrive('D', "OUTSIDE.EXE")), "expanded!");
}

// The entries lack, in turn, the blank, the source name (without and with "@"), the target, the
// source file (both ways) and the target's folder.
TEST(InstallScript, BadFileEntriesEndTheRun) {
    for (const std::string entry :
         {"xNOSPACE", "x \\TALORA\\A.EXE", "@x \\TALORA\\A.EXE", "xA.EX_ ",
          "xMISSING.EX_ \\TALORA\\A.EXE", "@xMISSING.TXT \\TALORA\\A.TXT", "xA.EX_ \\NO\\A.EXE"}) {
        SCOPED_TRACE(entry);
        InstallerFixture f;
        // This source exists, so the entries that name it fail because of their target.
        f.writeSource("A.EX_", testing::szddLiterals("a"));
        f.writeScript("[FICH\r\n" + entry + "\r\n[REPE\r\n\\AFTER\r\n");
        EXPECT_EQ(f.installer.Button1Click('D', 0), InstallOutcome::Failed);
        EXPECT_EQ(f.boxes.boxes, std::vector{Failed});
        EXPECT_FALSE(fs::exists(f.onDrive('D', "AFTER")));
    }
}

// The label file is "DISK." plus the seventh character of the line: "[DISK 2]" gives DISK.2 and
// "[DISKETTE" gives DISK.T. A prompt is followed by afterPrompt, then by a look for the file, and
// beforeRepeat runs only if it is still missing.
TEST(InstallScript, DiskettePromptUntilTheLabelFileIsThere) {
    struct Case {
        const char* line;
        const char* label;
        int labelAppearsAfter; // prompts already answered when it appears; 0: there from the start
        // When anything is asked, one more than labelAppearsAfter: a file written during the third
        // repeat is found only after the fourth prompt.
        int prompts;
    };
    const Case cases[] = {
        {"[DISK 2", "DISK.2", 0, 0}, // already inserted: nothing to ask
        {"[DISK 2]", "DISK.2", 3, 4},
        {"[DISKETTE", "DISK.T", 1, 2}, // any character above "1", letters too
        {"[DISK 9 et la suite", "DISK.9", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        InstallerFixture f;
        if (c.labelAppearsAfter == 0) {
            f.writeSource(c.label, "");
        }
        // Set before the run starts; it plays the user who inserts the right diskette between two
        // prompts.
        f.clock.onRepeat = [&](int repeats) {
            EXPECT_EQ(f.clock.afterPrompts, repeats); // OK given before each look
            if (repeats == c.labelAppearsAfter) {
                f.writeSource(c.label, "");
            }
        };
        f.writeScript(std::string(c.line) + "\r\n[REPE\r\n\\AFTER\r\n");
        EXPECT_EQ(f.installer.Button1Click('D', 0), InstallOutcome::Completed);
        // Parentheses ask for that many copies: the row with 4 prompts expects four Diskette
        // boxes, then Completed.
        std::vector<MessageBoxRequest> expected(static_cast<std::size_t>(c.prompts), Diskette);
        expected.push_back(Completed);
        EXPECT_EQ(f.boxes.boxes, expected);
        EXPECT_EQ(f.clock.afterPrompts, c.prompts);
        // Repeats fall between prompts, so 4 prompts have 3; the maximum keeps a run without
        // prompts from expecting -1.
        EXPECT_EQ(f.clock.repeats, std::max(c.prompts - 1, 0));
        EXPECT_TRUE(fs::exists(f.onDrive('D', "AFTER")));
    }
}

// The script is put in the source folder on purpose, where it must not be found.
TEST(InstallScript, ScriptIsLookedForBesideTheProgramFileOnly) {
    InstallerFixture f;
    f.writeSource("TALOSET.INF", "[REPE\r\n\\X\r\n");
    EXPECT_EQ(f.installer.Button1Click('D', 0), InstallOutcome::Failed);
    EXPECT_FALSE(fs::exists(f.onDrive('D', "X")));
    // A path is noted before it is opened, so the failed attempt is listed, and a single entry
    // shows that no second place was tried.
    EXPECT_EQ(f.files.opened,
              std::vector<std::string>{"read " + f.temp.prefix() + "bin/TALOSET.INF"});
}

TEST(InstallScript, AReadFailureEndsTheRunWhereItHappens) {
    InstallerFixture f;
    f.writeScript("[REPE\r\n\\A\r\n");
    // Reads are numbered from 1, and the first one of this run is the script's.
    f.files.failReadNumber = 1;
    EXPECT_EQ(f.installer.Button1Click('D', 0), InstallOutcome::Failed);
    EXPECT_FALSE(fs::exists(f.onDrive('D', "A")));
}

// The argument line has 254 bytes and passes the line limit; with "D:" before it the path has 256,
// one too many.
TEST(InstallScript, APathThatWouldBeCutIsRefused) {
    InstallerFixture f;
    // "D:" and 254 characters do not fit in 255: the folder is never made
    // under a cut name.
    f.writeScript("[REPE\r\n\\" + std::string(253, 'n') + "\r\n");
    EXPECT_EQ(f.installer.Button1Click('D', 0), InstallOutcome::Failed);
    // Nothing at all: the installation folder the run made is taken back.
    EXPECT_EQ(std::distance(fs::directory_iterator(f.onDrive('D', "")), fs::directory_iterator()),
              0);
}

} // namespace
} // namespace talora
