#include "recording_boxes.h"
#include "taloset_command.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace talora {
namespace {

using testing::readText;
using testing::RecordingBoxes;
using testing::szddLiterals;
using testing::TempFolder;
namespace fs = std::filesystem;

// A temporary world: drives C (fixed), D (removable), the source folder,
// the installer's folder, menu folders, and the program menu traced.
class Taloset : public ::testing::Test {
protected:
    Taloset() {
        for (const char* folder : {"c", "d", "src", "bin", "home"}) {
            fs::create_directories(temp.path() / folder);
        }
        // run() passes this path as the command's own program file, so its presence afterwards
        // tells whether the command removed itself.
        programFile = temp.write("bin/taloset", "program");
        // Each drive letter is mapped to a host folder. D carries the removable mark, which is why
        // the bad-argument cases expect C alone among the drives proposed.
        setenv("TALORA_DRIVES",
               ("C=" + temp.prefix() + "c;D=" + temp.prefix() + "d:removable").c_str(), 1);
        // Menu requests are written to progman.txt instead of reaching a desktop. Tests that set
        // this to "off" afterwards rely on the last argument, 1, which makes setenv replace a
        // value already there.
        setenv("TALORA_PROGMAN", ("trace:" + temp.prefix() + "progman.txt").c_str(), 1);
        setenv("HOME", (temp.prefix() + "home").c_str(), 1);
        setenv("XDG_DATA_HOME", (temp.prefix() + "home/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (temp.prefix() + "home/config").c_str(), 1);
        // Stored packed: the tests read back plain "exe" from the target, so a match shows that
        // the file was expanded and not merely copied.
        temp.write("src/TALOXE.EX_", szddLiterals("exe"));
        temp.write("src/TALOXE.BM_", szddLiterals("bmp"));
    }
    ~Taloset() override {
        // The environment belongs to the process, so without this the values would outlive the
        // temporary folder and reach later tests in the same binary.
        for (const char* v :
             {"TALORA_DRIVES", "TALORA_PROGMAN", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            unsetenv(v);
        }
    }

    // Input handed out byte by byte, telling each complete line read.
    class LineBuffer final : public std::streambuf {
    public:
        LineBuffer(std::string text, Taloset& owner) : text_(std::move(text)), owner_(owner) {}

    protected:
        // No get area: every look goes to underflow, every take to uflow.
        int_type underflow() override {
            // Looks at the current byte without moving, so repeated peeks give the same character.
            // to_int_type keeps a byte of 0x80 or more from being taken for the end of input.
            if (pos_ >= text_.size()) {
                return traits_type::eof();
            }
            return traits_type::to_int_type(text_[pos_]);
        }
        int_type uflow() override {
            // Must be overridden along with underflow: the inherited version advances a get area,
            // and none is set here. The position moves and the hook runs before the newline is
            // returned, so a file created by the hook exists before the command can act on that
            // line.
            const int_type c = underflow();
            if (c != traits_type::eof()) {
                ++pos_;
                if (c == '\n') {
                    ++owner_.linesRead;
                    if (owner_.onLineRead) {
                        owner_.onLineRead(owner_.linesRead);
                    }
                }
            }
            return c;
        }

    private:
        std::string text_;
        Taloset& owner_;
        std::size_t pos_ = 0;
    };

    int run(QStringList arguments, const std::string& input = "") {
        arguments.prepend("taloset");
        LineBuffer buffer(input, *this);
        std::istream in(&buffer);
        out.str("");
        err.str("");
        TalosetCommand command({in, out, err, false}, programFile);
        command.uninstallWindows = windows;
        command.sleepOneSecond = [this] {
            ++sleeps;
            if (onSleep) {
                onSleep(sleeps);
            }
        };
        return command.run(arguments);
    }

    // Ends with a slash, and the expected messages append the file name straight to it.
    QString source() const { return QString::fromStdString(temp.prefix() + "src/"); }

    TempFolder temp;
    std::string programFile;
    std::ostringstream out;
    std::ostringstream err;
    int sleeps = 0;
    std::function<void(int)> onSleep;
    int linesRead = 0;
    std::function<void(int)> onLineRead;
    TalosetCommand::UninstallWindows windows;
};

TEST_F(Taloset, RuntimeInstallation) {
    EXPECT_EQ(run({source(), "--drive", "c", "--install", "runtime", "--unchecked"}), 0)
        << err.str();
    EXPECT_EQ(err.str(), "Information: Installation terminée\n");
    EXPECT_EQ(readText(temp.path() / "c/TALORA/TALOXE.EXE"), "exe");
    EXPECT_EQ(readText(temp.path() / "progman.txt"),
              "[CreateGroup(Brevia pour Windows)]\n[AddItem(C:\\TALORA\\TALOXE.EXE)]\n");
    EXPECT_FALSE(fs::exists(programFile));
}

TEST_F(Taloset, FailureIsExitStatusOneWithTheReasonOnTheSecondLine) {
    fs::remove(temp.path() / "src/TALOXE.BM_");
    EXPECT_EQ(run({source(), "--drive", "C", "--install", "runtime", "--unchecked"}), 1);
    EXPECT_EQ(err.str(), "Erreur: Erreur à l'installation\nCopie de " + source().toStdString() +
                             "TALOXE.BM_ vers C:\\TALORA\\TALOXE.BMP : le fichier est absent de "
                             "la disquette.\n");
    EXPECT_FALSE(fs::exists(programFile));
}

// A folder's name is data: an escape sequence in it reaches the terminal
// escaped, as in the other programs' messages, never obeyed.
TEST_F(Taloset, ControlBytesOfAMessageReachTheTerminalEscaped) {
    const fs::path odd = temp.path() / "s\x1b[2Jrc";
    fs::rename(temp.path() / "src", odd);
    fs::remove(odd / "TALOXE.BM_");
    const QString folder = QString::fromStdString(odd.string() + "/");
    EXPECT_EQ(run({folder, "--drive", "C", "--install", "runtime", "--unchecked"}), 1);
    EXPECT_EQ(err.str().find('\x1b'), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("s\\x1B[2Jrc/TALOXE.BM_"), std::string::npos) << err.str();
}

TEST_F(Taloset, FullInstallationFromTheScriptBesideTheProgram) {
    // The first character of a file line is not part of the name: src holds TALOXE.EX_, and the
    // line xTALOXE.EX_ finds it.
    temp.write("bin/TALOSET.INF", "[REPE\r\n\\TALORA\\DOC\r\n[FICH\r\nxTALOXE.EX_ "
                                  "\\TALORA\\TALOXE.EXE\r\n[GROU\r\nG\r\n");
    setenv("TALORA_PROGMAN", "off", 1);
    // Options are joined to their values with an equals sign here; the other tests pass them as
    // separate words.
    EXPECT_EQ(run({source(), "--drive=C", "--install=full"}), 0) << err.str();
    EXPECT_TRUE(fs::is_directory(temp.path() / "c/TALORA/DOC"));
    EXPECT_EQ(readText(temp.path() / "c/TALORA/TALOXE.EXE"), "exe");
    // With the menu off, the script's [GROU section must leave no trace file.
    EXPECT_FALSE(fs::exists(temp.path() / "progman.txt"));
}

// The system's installed copy (PREFIX/bin/taloset with PREFIX/share/talora):
// no script beside it, so it reads the diskette's, and it never removes its
// own program file, whatever the outcome. A copy with its script beside it
// is the medium's, and removes itself as before.
TEST_F(Taloset, TheInstalledCopyTakesTheDiskettesScriptAndStays) {
    fs::create_directories(temp.path() / "share/talora");
    setenv("TALORA_PROGMAN", "off", 1);
    // Neither the program's folder nor the source folder holds a script yet, so a full
    // installation cannot start, and the message names the path in the source folder.
    EXPECT_EQ(run({source(), "--drive", "C", "--install", "full"}), 1);
    EXPECT_EQ(err.str(), "Erreur: Erreur à l'installation\nLe script d'installation " +
                             temp.prefix() +
                             "src/TALOSET.INF ne peut pas être ouvert : fichier ou dossier "
                             "introuvable (il doit se trouver sur la première disquette).\n");
    EXPECT_TRUE(fs::exists(programFile));

    temp.write("src/TALOSET.INF", "[REPE\r\n\\TALORA\\DOC\r\n[FICH\r\nxTALOXE.EX_ "
                                  "\\TALORA\\TALOXE.EXE\r\n");
    err.str("");
    EXPECT_EQ(run({source(), "--drive", "C", "--install", "full"}), 0) << err.str();
    EXPECT_EQ(readText(temp.path() / "c/TALORA/TALOXE.EXE"), "exe");
    EXPECT_TRUE(fs::exists(programFile));
    EXPECT_EQ(run({source(), "--drive", "C", "--install", "runtime"}), 0) << err.str();
    EXPECT_TRUE(fs::exists(programFile));

    // This step comes last because it removes the program file. Creating DOC2 proves that the
    // script beside the program won over the one in src, although share/talora still exists.
    temp.write("bin/TALOSET.INF", "[REPE\r\n\\TALORA\\DOC2\r\n");
    EXPECT_EQ(run({source(), "--drive", "C", "--install", "full"}), 0) << err.str();
    EXPECT_TRUE(fs::is_directory(temp.path() / "c/TALORA/DOC2"));
    EXPECT_FALSE(fs::exists(programFile));
}

TEST_F(Taloset, DiskettePromptWaitsForEnter) {
    temp.write("bin/TALOSET.INF", "[DISK 2\r\n");
    // The user presses Enter three times; the diskette is in the drive only
    // once the second Enter has been read. No pause in between.
    onSleep = [&](int) { ADD_FAILURE() << "no pause when the user answers"; };
    onLineRead = [&](int lines) {
        if (lines == 2) {
            temp.write("src/DISK.2", "");
        }
    };
    EXPECT_EQ(run({source(), "--drive", "C", "--install", "full", "--unchecked"}, "\n\n\n"), 0);
    EXPECT_EQ(linesRead, 2);
    // The prompt names the diskette and where it is looked for.
    const std::string waited = "La disquette 2 (son fichier DISK.2) est attendue ; elle a été "
                               "cherchée dans " +
                               source().toStdString() + ".\n";
    EXPECT_EQ(err.str(), "Information: Insérez la disquette suivante\n" + waited +
                             "Information: Insérez la disquette suivante\n" + waited +
                             "Information: Installation terminée\n");
}

// With --yes nobody can insert a diskette: one that is not there ends the
// run at once, naming it and where it was looked for, and nothing stays.
TEST_F(Taloset, WithYesAMissingDisketteEndsTheRunInsteadOfWaiting) {
    temp.write("bin/TALOSET.INF", "[REPE\r\n\\TALORA\\DOC\r\n[DISK 3\r\n");
    onSleep = [&](int) { ADD_FAILURE() << "no wait with --yes"; };
    EXPECT_EQ(run({source(), "--drive", "C", "--install", "full", "--yes", "--unchecked"}), 1);
    EXPECT_EQ(sleeps, 0);
    EXPECT_EQ(err.str(), "Erreur: Erreur à l'installation\nLa disquette 3 (son fichier DISK.3) "
                         "est attendue ; elle a été cherchée dans " +
                             source().toStdString() +
                             ". Personne ne peut l'insérer (réponse automatique) : donnez le "
                             "dossier du jeu complet.\n");
    EXPECT_FALSE(fs::exists(temp.path() / "c/TALORA"));
}

// The set as folders DISK1, DISK2 side by side, given by its first folder
// with or without its final "/": each diskette is taken from its folder,
// and none is asked for.
TEST_F(Taloset, TheDisketteFoldersBesideTheFirstAreTheSet) {
    temp.write("set/DISK1/TALOSET.INF", "[FICH\r\nxTALOXE.EX_ \\TALORA\\TALOXE.EXE\r\n"
                                        "[DISK 2]\r\n[FICH\r\nxTWO.TX_ \\TALORA\\TWO.TXT\r\n");
    temp.write("set/DISK1/TALOXE.EX_", szddLiterals("exe"));
    temp.write("set/DISK2/DISK.2", "");
    temp.write("set/DISK2/TWO.TX_", szddLiterals("second diskette"));
    fs::create_directories(temp.path() / "share/talora"); // the package's copy
    setenv("TALORA_PROGMAN", "off", 1);
    for (const std::string given : {"set/DISK1/", "set/DISK1"}) {
        SCOPED_TRACE(given);
        fs::remove_all(temp.path() / "c/TALORA");
        const QString folder = QString::fromStdString(temp.prefix() + given);
        EXPECT_EQ(run({folder, "--drive", "C", "--install", "full", "--yes", "--unchecked"}), 0)
            << err.str();
        EXPECT_EQ(err.str(), "Information: Installation terminée\n");
        EXPECT_EQ(readText(temp.path() / "c/TALORA/TWO.TXT"), "second diskette");
        EXPECT_EQ(readText(temp.path() / "c/TALORA/TALOXE.EXE"), "exe");
    }
}

// A set without check list installs, and says that it could not be checked
// unless told not to.
TEST_F(Taloset, ASetWithoutListIsSaidUnchecked) {
    const std::string note =
        "Remarque : Ce jeu de disquettes n'a pas de liste TALOSET.SUM : ses fichiers ne peuvent "
        "pas être vérifiés avant d'être installés (--unchecked fait taire cette remarque).\n";
    EXPECT_EQ(run({source(), "--drive", "C", "--install", "runtime"}), 0);
    EXPECT_EQ(err.str(), note + "Information: Installation terminée\n");
    programFile = temp.write("bin/taloset", "program");
    EXPECT_EQ(run({source(), "--drive", "C", "--install", "runtime", "--unchecked"}), 0);
    EXPECT_EQ(err.str(), "Information: Installation terminée\n");
}

TEST_F(Taloset, DiskettePromptAfterTheEndOfInputAnswersByItself) {
    temp.write("bin/TALOSET.INF", "[DISK 2\r\n");
    onSleep = [&](int n) {
        if (n == 1) {
            temp.write("src/DISK.2", "");
        }
    };
    EXPECT_EQ(run({source(), "--drive", "C", "--install", "full"}, "\n"), 0);
    EXPECT_EQ(sleeps, 1); // the first prompt took the Enter, the second found no input
}

// The menu entries and icons the installation made go with its files.
TEST_F(Taloset, UninstallRemovesTheMenuEntriesToo) {
    unsetenv("TALORA_PROGMAN"); // the desktop's menu, in the test's folders
    ASSERT_EQ(run({source(), "--drive", "C", "--install", "runtime", "--unchecked"}), 0)
        << err.str();
    const fs::path entry = temp.path() / "home/data/applications/talora-TALOXE.desktop";
    ASSERT_TRUE(fs::exists(entry));
    EXPECT_EQ(run({"--uninstall"}), 0) << err.str();
    EXPECT_EQ(err.str(), "Information: Désinstallation terminée\n2 fichiers retirés de "
                         "C:\\TALORA, avec les entrées du menu.\n");
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_FALSE(fs::exists(temp.path() / "c/TALORA"));
    for (const auto& file : fs::recursive_directory_iterator(temp.path() / "home")) {
        EXPECT_TRUE(file.is_directory()) << file.path();
    }
    EXPECT_EQ(run({"--uninstall", "--drive", "C"}), 1);
    EXPECT_NE(err.str().find("Aucune installation de TALORA"), std::string::npos) << err.str();
}

// A full installation that lays the uninstaller down in its folder gives
// its group the item that runs it on that drive; one that does not, none.
// The item goes with the rest on uninstalling.
TEST_F(Taloset, TheGroupOfAnInstallationWithItsUninstallerGetsTheUninstallItem) {
    struct Case {
        const char* target;
        const char* trace;
    };
    const Case cases[] = {
        {"TALOSET", "[CreateGroup(G)]\n[AddItem(C:\\TALORA\\TALOSET --uninstall --drive C "
                    "--window,Désinstaller)]\n"},
        {"TALOXE.EXE", "[CreateGroup(G)]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        fs::remove_all(temp.path() / "c/TALORA");
        fs::remove(temp.path() / "progman.txt");
        temp.write("bin/TALOSET.INF", std::string("[FICH\r\nxTALOXE.EX_ \\TALORA\\") + c.target +
                                          "\r\n[GROU\r\nG\r\n");
        programFile = temp.write("bin/taloset", "program");
        EXPECT_EQ(run({source(), "--drive", "C", "--install", "full", "--unchecked"}), 0)
            << err.str();
        EXPECT_EQ(readText(temp.path() / "progman.txt"), c.trace);
    }

    fs::remove_all(temp.path() / "c/TALORA");
    temp.write("bin/TALOSET.INF", "[FICH\r\nxTALOXE.EX_ \\TALORA\\TALOSET\r\n[GROU\r\nG\r\n");
    programFile = temp.write("bin/taloset", "program");
    unsetenv("TALORA_PROGMAN"); // the desktop's menu, in the test's folders
    ASSERT_EQ(run({source(), "--drive", "C", "--install", "full", "--unchecked"}), 0) << err.str();
    const fs::path entry = temp.path() / "home/data/applications/talora-D_sinstaller.desktop";
    const std::string uninstall = readText(entry);
    EXPECT_NE(uninstall.find("\nName=Désinstaller\n"), std::string::npos) << uninstall;
    EXPECT_NE(uninstall.find("/c/TALORA/TALOSET\" \"--uninstall\" \"--drive\" \"C\" "
                             "\"--window\"\n"),
              std::string::npos)
        << uninstall;
    EXPECT_EQ(run({"--uninstall"}), 0) << err.str();
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_FALSE(fs::exists(temp.path() / "c/TALORA"));
}

// The menu's item asks before it takes anything away and shows its messages
// in the front end's windows; "Non" leaves everything as it was.
TEST_F(Taloset, TheUninstallInWindowsAsksFirst) {
    ASSERT_EQ(run({source(), "--drive", "C", "--install", "runtime", "--unchecked"}), 0);
    RecordingBoxes boxes;
    std::vector<MessageBoxRequest> questions;
    bool agree = false;
    windows = {&boxes, [&](const MessageBoxRequest& question) {
                   questions.push_back(question);
                   return agree;
               }};
    EXPECT_EQ(run({"--uninstall", "--drive", "C", "--window"}), 0) << err.str();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, "Désinstaller TALORA de " + temp.prefix() + "c/TALORA\u00A0?");
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(readText(temp.path() / "c/TALORA/TALOXE.EXE"), "exe");

    agree = true;
    EXPECT_EQ(run({"--uninstall", "--window"}), 0) << err.str();
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Désinstallation terminée"});
    EXPECT_EQ(err.str(), "");
    EXPECT_FALSE(fs::exists(temp.path() / "c/TALORA"));

    // Nothing installed: the error in a window too, no question.
    EXPECT_EQ(run({"--uninstall", "--window"}), 1);
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_EQ(boxes.boxes.back().caption, "Erreur");

    // No windows to show them in: the messages on standard error.
    windows = {};
    EXPECT_EQ(run({"--uninstall", "--window"}), 1);
    EXPECT_NE(err.str().find("Aucune installation de TALORA"), std::string::npos) << err.str();
    EXPECT_EQ(run({source(), "--drive", "C", "--install", "runtime", "--window"}), 2);
    EXPECT_NE(err.str().find("--window ne va qu'avec --uninstall"), std::string::npos) << err.str();
}

TEST_F(Taloset, BadArgumentsAndSettingsAreExitStatusTwo) {
    struct Case {
        QStringList arguments;
        const char* drives; // nullptr: as set up
        const char* message;
    };
    // The message is a fragment that must appear somewhere in the error text. The bytes E2 98 83
    // are a single UTF-8 character, and the 300 letters test the length limit.
    const Case cases[] = {
        {{"--drive", "C", "--install", "full"}, nullptr, "dossier source"},
        {{"SRC", "OTHER", "--drive", "C", "--install", "full"}, nullptr, "un seul dossier"},
        {{"SRC", "--drive", "C"}, nullptr, "--install"},
        {{"SRC", "--drive", "C", "--install", "tout"}, nullptr, "--install"},
        {{"SRC", "--install", "full"}, nullptr, "--drive"},
        {{"SRC", "--drive", "CD", "--install", "full"}, nullptr, "--drive"},
        {{"SRC", "--drive", "1", "--install", "full"}, nullptr, "--drive"},
        {{"SRC", "--drive", "D", "--install", "full"}, nullptr, "lecteurs proposés : C"},
        {{"SRC", "--frobnicate"}, nullptr, "frobnicate"},
        {{"SRC", "--drive", "C", "--install", "full"}, "C:/x", "TALORA_DRIVES"},
        {{"SR\xE2\x98\x83", "--drive", "C", "--install", "full"}, nullptr, "caractères"},
        {{QString(300, 'x'), "--drive", "C", "--install", "full"}, nullptr, "trop long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        if (c.drives != nullptr) {
            // The value stays set for the cases that follow. The last two therefore run with
            // "C:/x" as well and must still complain about the folder name; a new case that needs
            // valid drives belongs above that one.
            setenv("TALORA_DRIVES", c.drives, 1);
        }
        EXPECT_EQ(run(c.arguments), 2);
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
        // Status 2 means refused before any work: the program is still there and nothing was
        // created on drive C.
        EXPECT_TRUE(fs::exists(programFile));
        EXPECT_FALSE(fs::exists(temp.path() / "c/TALORA"));
    }
}

TEST_F(Taloset, HelpAndVersion) {
    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_NE(out.str().find("Lecteur de destination"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("--install"), std::string::npos);
    EXPECT_EQ(run({"--version"}), 0);
    EXPECT_EQ(out.str(), "TALOSET " TALORA_VERSION "\n");
    EXPECT_TRUE(fs::exists(programFile));
    const struct {
        QStringList arguments;
        bool headless;
    } cases[] = {
        {{"taloset", "A:\\", "--install", "full"}, true},
        {{"taloset", "--drive=C", "A:\\"}, true},
        {{"taloset", "A:\\", "--instal", "full"}, true}, // told in French, not a window
        {{"taloset", "-x"}, true},
        {{"taloset", "A:\\"}, false},
        {{"taloset"}, false},
        {{"taloset", "-platform", "offscreen", "A:\\"}, false},
        {{"taloset", "--style=fusion", "--reverse", "A:\\"}, false},
        {{"taloset", "-style", "--yes"}, false}, // a value, whatever it looks like
        {{"taloset", "--", "-A"}, false},
        {{"taloset", "-icon", "x.png", "-cmap", "A:\\"}, false},
        {{"taloset", "-install", "full"}, true}, // named in French as typed
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TalosetCommand::wantsHeadless(c.arguments), c.headless)
            << c.arguments.join(' ').toStdString();
    }
}

// The real program, copied beside its script: it deletes its own file.
TEST_F(Taloset, TheRealProgramRemovesItself) {
    const fs::path binary = temp.path() / "bin" / "taloset";
    fs::copy_file(TALOSET_BINARY, binary, fs::copy_options::overwrite_existing);
    temp.write("bin/TALOSET.INF", "[PROG\r\n50\r\n[REPE\r\n\\TALORA\\REAL\r\n");
    const std::string command = "'" + binary.string() + "' '" + temp.prefix() +
                                "src/' --drive C --install full --unchecked 2>'" + temp.prefix() +
                                "stderr.txt' </dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readText(temp.path() / "stderr.txt"), "Information: Installation terminée\n");
    EXPECT_TRUE(fs::is_directory(temp.path() / "c/TALORA/REAL"));
    EXPECT_FALSE(fs::exists(binary));

    // Without the headless options and without a display for the window: a
    // French usage message and status 2.
    const std::string plain = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" +
                              std::string(TALOSET_BINARY) + "' 2>'" + temp.prefix() + "usage.txt'";
    const int usage = std::system(plain.c_str());
    EXPECT_EQ(WEXITSTATUS(usage), 2);
    EXPECT_NE(readText(temp.path() / "usage.txt").find("Usage : taloset"), std::string::npos);
    EXPECT_TRUE(fs::exists(TALOSET_BINARY));
}

} // namespace
} // namespace talora
