/*
 * Checks what surrounds the script: the drives offered, the start handler's course on success and
 * failure, the program-manager commands, the installation of two fixed files, and number
 * conversion. Button1Click makes the installation folder, runs the steps, shows the closing box
 * and then removes the program file. Its second argument chooses the steps: 0 reads the script, 1
 * installs the fixed files without it. Callbacks on the box and on the LZ copy let tests look at
 * the state in mid-run.
 */
#include "installer_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace talora {
namespace {

using testing::InstallerFixture;
using testing::readBytes;
namespace fs = std::filesystem;

const MessageBoxRequest Completed{BoxIcon::Information, "Information", "Installation terminée"};
const MessageBoxRequest Failed{BoxIcon::Error, "Erreur", "Erreur à l'installation"};

// C is offered unseen, while D to G must be fixed disks. In the fourth row E and F drop out as
// CD-ROM and network drives, and H, though fixed, lies beyond the range.
TEST(DriveList, CFirstThenTheFixedDisksFromDToG) {
    struct Case {
        const char* map;
        std::vector<char> offered;
    };
    const Case cases[] = {
        {"C=/c", {'C'}},
        {"", {'C'}}, // C is never tested
        {"C=/c;D=/d:removable;E=/e", {'C', 'E'}},
        {"D=/d;E=/e:cdrom;F=/f:network;G=/g;H=/h", {'C', 'D', 'G'}},
        {"A=/a;B=/b", {'C'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.map);
        // The parse result lives until the end of this statement, so its map can be moved straight
        // into the drives.
        HostDrives drives(std::move(*DriveMap::parse(c.map).map));
        EXPECT_EQ(offeredDrives(drives), c.offered);
    }
}

// The two folders are known from construction, the target drive only once Button1Click has run; a
// lower-case letter is stored in upper case.
TEST(StartHandler, RunWideValues) {
    InstallerFixture f;
    EXPECT_EQ(f.installer.SourceFolder(), f.sourceFolder());
    EXPECT_EQ(f.installer.InstallFolder(), "TALORA");
    f.writeScript("");
    f.installer.Button1Click('d', 0);
    EXPECT_EQ(f.installer.targetDrive(), 'D');
}

// The script makes DATA below TALORA without asking for TALORA, so it completes only if the
// handler made that folder first.
TEST(StartHandler, OutcomeBoxThenTheProgramFileIsGone) {
    InstallerFixture f;
    f.writeScript("[REPE\r\n\\TALORA\\DATA\r\n");
    bool programFileAtBox = false;
    // Looks at the moment the box is shown; the flag starts as false, so a box that never came
    // would fail the check too.
    f.boxes.onShow = [&](const MessageBoxRequest&) { programFileAtBox = f.programFileExists(); };
    EXPECT_EQ(f.installer.Button1Click('C', 0), InstallOutcome::Completed);
    EXPECT_EQ(f.boxes.boxes, std::vector{Completed});
    EXPECT_TRUE(programFileAtBox);
    EXPECT_FALSE(f.programFileExists());
    EXPECT_EQ(f.windowsClosed, 1);
    EXPECT_TRUE(fs::is_directory(f.onDrive('C', "TALORA/DATA")));
}

TEST(StartHandler, ExistingFolderGoesOnWithoutAMessage) {
    InstallerFixture f;
    // The folder is there before the run, as on a second installation, and only the closing box
    // may appear.
    fs::create_directories(f.onDrive('D', "TALORA"));
    f.writeScript("");
    EXPECT_EQ(f.installer.Button1Click('D', 0), InstallOutcome::Completed);
    EXPECT_EQ(f.boxes.boxes, std::vector{Completed});
}

TEST(StartHandler, AFolderThatCannotBeMadeRunsNoStep) {
    struct Case {
        const char* what;
        char drive;
        // Spoils the target before the run; the script and program file lie in "bin" and are not
        // affected.
        std::function<void(InstallerFixture&)> arrange;
    };
    const Case cases[] = {
        {"no such drive", 'Q', [](InstallerFixture&) {}},
        {"a file stands where the folder goes", 'D',
         [](InstallerFixture& f) { f.temp.write("d/TALORA", "file"); }},
        {"the drive's folder is gone", 'D',
         [](InstallerFixture& f) { fs::remove_all(f.temp.path() / "d"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InstallerFixture f;
        c.arrange(f);
        // This script would send a command if it ran, which gives the empty command list below its
        // meaning.
        f.writeScript("[GROU\r\nG\r\n");
        EXPECT_EQ(f.installer.Button1Click(c.drive, 0), InstallOutcome::Failed);
        EXPECT_EQ(f.boxes.boxes, std::vector{Failed});
        EXPECT_TRUE(f.files.opened.empty()) << "the script is not even read";
        EXPECT_TRUE(f.conversation.sent.empty());
        // Closing steps are not skipped: the program file goes and the window closes though no
        // step ran.
        EXPECT_FALSE(f.programFileExists());
        EXPECT_EQ(f.windowsClosed, 1);
    }
}

// Each row fails in its own way, yet all must end with the same box and outcome instead of an
// exception leaving Button1Click.
TEST(StartHandler, EveryKindOfErrorEndsInTheOneTrap) {
    // Abort, conversion, input/output, and a failure of any other kind.
    const std::pair<const char*, std::function<void(InstallerFixture&)>> cases[] = {
        {"abort",
         [](InstallerFixture& f) {
             f.writeScript("[LIBR\r\n1\r\n");
             // A need of 1 byte against 0 free makes the free-space check stop the run.
             f.drives.freeBytes = 0;
         }},
        {"conversion", [](InstallerFixture& f) { f.writeScript("[PROG\r\ncent\r\n"); }},
        {"input/output", [](InstallerFixture&) { /* no script */ }},
        {"other",
         [](InstallerFixture& f) {
             f.writeSource("A.TXT", "a");
             // The "@" makes this a plain copy, which writes through FaultyFiles, where the first
             // write then throws.
             f.writeScript("[FICH\r\n@xA.TXT \\TALORA\\A.TXT\r\n");
             f.files.throwWriteNumber = 1;
         }},
    };
    for (const auto& [what, arrange] : cases) {
        SCOPED_TRACE(what);
        InstallerFixture f;
        arrange(f);
        EXPECT_EQ(f.installer.Button1Click('C', 0), InstallOutcome::Failed);
        // Stops before back() is called on an empty list, which would be undefined.
        ASSERT_FALSE(f.boxes.boxes.empty());
        EXPECT_EQ(f.boxes.boxes.back(), Failed);
        EXPECT_FALSE(f.programFileExists());
    }
}

TEST(StartHandler, NothingHappensWithoutTheStartButton) {
    // "&Annuler" closes the window: the engine is made and dropped, and
    // neither a folder nor the program file is touched.
    {
        InstallerFixture f;
        // A script is in place, so an engine that started by itself would leave folders behind.
        f.writeScript("[REPE\r\n\\X\r\n");
        EXPECT_TRUE(f.programFileExists());
        EXPECT_FALSE(fs::exists(f.onDrive('C', "TALORA")));
        EXPECT_TRUE(f.boxes.boxes.empty());
    }
}

// Names go into the commands as they are, even empty or with commas and brackets, which are
// neither quoted nor refused.
TEST(ProgramMenu, CommandsAreSentUnchangedAndNeverFailTheRun) {
    InstallerFixture f;
    openProgramManagerConversation(f.conversation);
    EXPECT_EQ(f.conversation.links, std::vector<std::string>{"PROGMAN|PROGMAN"});
    f.installer.CreateProgramGroup(ShortString("Brevia pour Windows"));
    f.installer.CreateProgramGroup(ShortString(""));
    f.installer.CreateProgramGroup(ShortString("Groupe de 19 lettres"));
    f.installer.AddProgramItem(ShortString("C:\\TALORA\\A,B(1).EXE"));
    EXPECT_EQ(f.conversation.sent,
              (std::vector<std::string>{"[CreateGroup(Brevia pour Windows)]", "[CreateGroup()]",
                                        "[CreateGroup(Groupe de 19 lettres)]",
                                        "[AddItem(C:\\TALORA\\A,B(1).EXE)]"}));
    // "[CreateGroup(" has 13 characters and ")]" has 2. The name, despite its wording, has 20,
    // which makes 35; a name of 19 would make 34.
    EXPECT_EQ(f.conversation.sent[2].size(), 35u); // 20 + 15
    EXPECT_EQ(ShortString("[CreateGroup(").size() + 19 + 2, 34u);
    EXPECT_FALSE(f.conversation.waited);

    // A broken conversation, or nobody answering: the run still completes.
    for (const bool answers : {true, false}) {
        InstallerFixture g;
        g.conversation.answers = answers;
        g.conversation.throwOnExecute = answers;
        // Must come after answers is set, because setLink copies that value into the open state.
        openProgramManagerConversation(g.conversation);
        g.writeScript("[GROU\r\nG\r\n[ITEM\r\nA.EXE\r\n");
        EXPECT_EQ(g.installer.Button1Click('C', 0), InstallOutcome::Completed);
        EXPECT_EQ(g.boxes.boxes, std::vector{Completed});
    }
}

TEST(RuntimeOnly, InstallsTheTestProgramWithItsGroup) {
    InstallerFixture f;
    f.writeSource("TALOXE.EX_", testing::szddLiterals("MZ taloxe"));
    f.writeSource("TALOXE.BM_", testing::szddLiterals("BM bitmap"));
    std::vector<std::vector<int>> progressAtCopy;
    // Takes a copy of the progress list as each LZ copy starts, which shows how the two are
    // interleaved.
    f.lz.duringCopy = [&] { progressAtCopy.push_back(f.progress.shown); };
    EXPECT_EQ(f.installer.Button1Click('D', 1), InstallOutcome::Completed);
    const auto exe = readBytes(f.onDrive('D', "TALORA/TALOXE.EXE"));
    const auto bmp = readBytes(f.onDrive('D', "TALORA/TALOXE.BMP"));
    EXPECT_EQ(std::string(exe.begin(), exe.end()), "MZ taloxe");
    EXPECT_EQ(std::string(bmp.begin(), bmp.end()), "BM bitmap");
    // Nothing shown before the first copy and 60 before the second, so 60 marks the first file
    // done and 100 the end.
    EXPECT_EQ(progressAtCopy, (std::vector<std::vector<int>>{{}, {60}}));
    EXPECT_EQ(f.progress.shown, (std::vector<int>{60, 100}));
    // The group comes before its item, and only the program gets one, not the bitmap.
    EXPECT_EQ(f.conversation.sent, (std::vector<std::string>{"[CreateGroup(Brevia pour Windows)]",
                                                             "[AddItem(D:\\TALORA\\TALOXE.EXE)]"}));
    EXPECT_EQ(f.boxes.boxes, std::vector{Completed});
    EXPECT_FALSE(f.programFileExists());
    EXPECT_TRUE(f.files.opened.empty()) << "the script is not read";
}

// TALOXE.EX_ is there and could be copied, so its absence from the target shows that the missing
// TALOXE.BM_ was noticed first.
TEST(RuntimeOnly, SecondFileMissingInstallsNothing) {
    InstallerFixture f;
    f.writeSource("TALOXE.EX_", testing::szddLiterals("MZ taloxe"));
    f.drives.freeBytes = 0; // no free-space check is made
    EXPECT_EQ(f.installer.Button1Click('C', 1), InstallOutcome::Failed);
    // Both files are looked at before the first copy.
    EXPECT_TRUE(f.progress.shown.empty());
    EXPECT_FALSE(fs::exists(f.onDrive('C', "TALORA/TALOXE.EXE")));
    EXPECT_TRUE(f.conversation.sent.empty());
    EXPECT_EQ(f.boxes.boxes, std::vector{Failed});
}

TEST(RuntimeOnly, SourceFolderAsADriveRoot) {
    InstallerFixture f;
    f.writeSource("TALOXE.EX_", testing::szddLiterals("exe"));
    f.writeSource("TALOXE.BM_", testing::szddLiterals("bmp"));
    // InstallRuntimeOnly is called directly here, so the folder that Button1Click would have made
    // has to be there already.
    fs::create_directories(f.onDrive('C', "TALORA"));
    // Drive A is the fixture's source folder; the name already ends in a backslash, unlike a
    // folder name that needs one added before the file.
    f.installer.InstallRuntimeOnly(ShortString("A:\\"), 'C');
    EXPECT_TRUE(fs::exists(f.onDrive('C', "TALORA/TALOXE.EXE")));
    EXPECT_TRUE(fs::exists(f.onDrive('C', "TALORA/TALOXE.BMP")));
}

// The whole text must be a decimal number with at most one sign; leading zeros do not make it
// octal, so "007" is 7.
TEST(Conversions, StrToInt) {
    // The lowest value is written as a subtraction because 2147483648 does not fit a 32-bit int
    // and the minus sign applies only afterwards.
    const std::pair<const char*, std::int32_t> good[] = {{"0", 0},
                                                         {"100", 100},
                                                         {"-1", -1},
                                                         {"+5", 5},
                                                         {"007", 7},
                                                         {"2147483647", 2147483647},
                                                         {"-2147483648", -2147483647 - 1}};
    for (const auto& [text, value] : good) {
        EXPECT_EQ(StrToInt(text), value) << text;
    }
    // Reading does not stop at the first wrong character: "1.0" and "1 " are refused, not taken as
    // 1. The range is tested one past either limit and with a number too large even for 64 bits.
    for (const char* bad : {"", "-", "+", " 1", "1 ", "1.0", "0x10", "$10", "2147483648",
                            "-2147483649", "99999999999999999999", "1e3"}) {
        EXPECT_THROW(StrToInt(bad), EConvertError) << bad;
    }
}

} // namespace
} // namespace talora
