// An installation is all or nothing: a damaged set is refused before its
// first copy, a run that fails takes back what it wrote, and a run that was
// killed is taken back by the next one.

#include "installer_fixture.h"
#include "sha256.h"

#include "path_escapes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace talora {
namespace {

using testing::InstallerFixture;
using testing::namesIn;
using testing::readText;
using testing::sumLine;
using testing::szddLiterals;
namespace fs = std::filesystem;

// Everything under a folder, for comparing a drive before and after a run.
std::map<std::string, std::string> contentsOf(const fs::path& top) {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(top)) {
        const std::string name = fs::relative(entry.path(), top).string();
        out[name] = entry.is_directory() ? std::string("<dossier>") : readText(entry.path());
    }
    return out;
}

// A set of two diskettes as folders DISK1 and DISK2 side by side: three
// files on the first (one replacing a file of an earlier installation), two
// on the second, with its check list.
struct TwoDiskettes {
    struct File {
        const char* disk;
        const char* name;
        const char* target;
        std::string content;
        bool plain;
    };
    TwoDiskettes() {
        const File files[] = {
            {"DISK1", "LISEZ.TXT", "\\TALORA\\LISEZ.TXT", "lisez-moi", true},
            {"DISK1", "UN.EX_", "\\TALORA\\UN.EXE", "premier programme", false},
            {"DISK1", "GEO.QC_", "\\TALORA\\CLASSE\\GEO.QCM", "questionnaire", false},
            {"DISK2", "DEUX.EX_", "\\TALORA\\DEUX.EXE", "second programme", false},
            {"DISK2", "NOTE.TXT", "\\TALORA\\NOTE.TXT", "note", true},
        };
        script = "[LIBRE]\r\n1000\r\n[REPERTOIRE]\r\n\\TALORA\\CLASSE\r\n";
        std::string disk = "DISK1";
        for (const auto& file : files) {
            if (file.disk != disk) {
                disk = file.disk;
                script += "[DISK 2]\r\n";
            }
            script += std::string("[FICHIER]\r\n") + (file.plain ? "@" : "") + "\\" + file.name +
                      " " + file.target + "\r\n";
            list += sumLine(file.content, file.name, file.target);
            f.temp.write(std::string("set/") + file.disk + "/" + file.name,
                         file.plain ? file.content : szddLiterals(file.content));
        }
        script += "[GROUPE]\r\nTALORA\r\n[ITEM]\r\nUN.EXE\r\n\x1A";
        f.temp.write("set/DISK2/DISK.2", "TALORA - disquette 2\r\n");
        // An earlier installation: a program the set replaces and a file of
        // the teacher's.
        f.temp.write("c/TALORA/UN.EXE", "ancien programme");
        f.temp.write("c/TALORA/ELEVE.REP", "copie d'un élève");
    }
    void writeSet() const {
        f.writeScript(script);
        f.temp.write("set/DISK1/TALOSET.SUM", list);
    }
    // An installer given the first diskette's folder.
    [[nodiscard]] std::unique_ptr<Installer> installer() {
        return std::make_unique<Installer>(f.services, ShortString(f.temp.prefix() + "set/DISK1/"));
    }
    [[nodiscard]] std::map<std::string, std::string> driveC() const {
        return contentsOf(f.temp.path() / "c");
    }

    InstallerFixture f;
    std::string script;
    std::string list;
};

TEST(TwoDisketteSet, AGoodSetInstallsFromBothFoldersWithoutAsking) {
    TwoDiskettes set;
    auto& f = set.f;
    set.writeSet();
    auto installer = set.installer();
    EXPECT_EQ(installer->Button1Click('C', 0), InstallOutcome::Completed) << f.boxes.details[0];
    EXPECT_EQ(f.clock.afterPrompts, 0);
    EXPECT_EQ(readText(f.onDrive('C', "TALORA/DEUX.EXE")), "second programme");
    EXPECT_EQ(readText(f.onDrive('C', "TALORA/UN.EXE")), "premier programme");
    // Nothing of the run's own bookkeeping stays but the list of what it
    // installed.
    EXPECT_EQ(namesIn(f.onDrive('C', "TALORA")),
              (std::vector<std::string>{"CLASSE", "DEUX.EXE", "ELEVE.REP", "LISEZ.TXT", "NOTE.TXT",
                                        "TALOSET.LST", "UN.EXE"}));
}

// Every damage that can be seen without copying is refused before the
// first copy: the drive is as it was, and no program menu command is sent.
TEST(TwoDisketteSet, ADamagedSetIsRefusedBeforeTheFirstCopy) {
    struct Case {
        const char* what;
        std::function<void(TwoDiskettes&)> damage;
        std::string reason; // a part of the reason
    };
    const Case cases[] = {
        {"a file of the second diskette missing",
         [](TwoDiskettes& s) { fs::remove(s.f.temp.path() / "set/DISK2/NOTE.TXT"); },
         "NOTE.TXT vers C:\\TALORA\\NOTE.TXT : le fichier est absent de la disquette."},
        {"a plain file of the second diskette one byte short",
         [](TwoDiskettes& s) { s.f.temp.write("set/DISK2/NOTE.TXT", "not"); },
         "le fichier de la disquette donne 3 octets, la liste TALOSET.SUM en annonce 4"},
        {"a compressed file announcing another length",
         [](TwoDiskettes& s) {
             s.f.temp.write("set/DISK2/DEUX.EX_", szddLiterals("second programme!"));
         },
         "le fichier de la disquette donne 17 octets, la liste TALOSET.SUM en annonce 16"},
        {"a file the list does not name, late in the script",
         [](TwoDiskettes& s) {
             s.script.insert(s.script.find("[GROUPE]"), "[FICHIER]\r\n@\\NOTE.TXT \\AUTRE.TXT\r\n");
         },
         "ne figure pas dans la liste TALOSET.SUM"},
        {"a script entry damaged at its end",
         [](TwoDiskettes& s) {
             s.script.insert(s.script.find("[GROUPE]"), "[FICHIER]\r\n\\SANS_CIBLE\r\n");
         },
         "n'a pas la forme « source cible ». Le script est abîmé : rien n'a été installé."},
        {"the script listed and cut short",
         [](TwoDiskettes& s) {
             s.list += sumLine(s.script, "TALOSET.INF", "-");
             s.script.resize(s.script.size() / 2);
         },
         "Le script d'installation TALOSET.INF est abîmé : il diffère de celui de la liste"},
        {"not enough room", [](TwoDiskettes& s) { s.f.drives.freeBytes = 999; },
         "1000 octets nécessaires, 999 octets libres"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TwoDiskettes set;
        c.damage(set);
        set.writeSet();
        const auto before = set.driveC();
        auto installer = set.installer();
        EXPECT_EQ(installer->Button1Click('C', 0), InstallOutcome::Failed);
        ASSERT_EQ(set.f.boxes.details.size(), 1u);
        EXPECT_NE(set.f.boxes.details[0].find(c.reason), std::string::npos)
            << set.f.boxes.details[0];
        EXPECT_EQ(set.f.lz.calls, std::vector<std::string>{}) << "a copy was begun";
        EXPECT_TRUE(set.f.conversation.sent.empty());
        EXPECT_EQ(set.driveC(), before);
    }
}

// A copy that fails midway (a byte flipped on the second diskette, found
// only by the copy's check): what the run wrote is taken back, the file it
// replaced is put back, the teacher's file stays, and the message says so.
TEST(TwoDisketteSet, AFailureMidwayTakesBackWhatTheRunWrote) {
    TwoDiskettes set;
    auto& f = set.f;
    const auto before = set.driveC();
    f.temp.write("set/DISK2/NOTE.TXT", "nOte");
    set.writeSet();
    auto installer = set.installer();
    EXPECT_EQ(installer->Button1Click('C', 0), InstallOutcome::Failed);
    ASSERT_EQ(f.boxes.details.size(), 1u);
    EXPECT_NE(f.boxes.details[0].find("Rien n'est resté de cette installation"), std::string::npos)
        << f.boxes.details[0];
    EXPECT_EQ(set.driveC(), before);
    EXPECT_TRUE(f.conversation.sent.empty());
}

// Killed (SIGKILL) in the middle of its fourth copy, a run leaves its
// journal; the next run takes back what the killed one wrote, says so, and
// installs the whole set.
TEST(TwoDisketteSet, AKilledRunIsRepairedByTheNext) {
    TwoDiskettes set;
    auto& f = set.f;
    set.writeSet();
    const auto before = set.driveC();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int copies = 0;
        f.lz.duringCopy = [&copies] {
            if (++copies == 3) {
                std::raise(SIGKILL);
            }
        };
        auto installer = set.installer();
        installer->Button1Click('C', 0);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    // Killed midway: the earlier program was already replaced.
    EXPECT_EQ(readText(f.onDrive('C', "TALORA/UN.EXE")), "premier programme");
    EXPECT_NE(set.driveC(), before);

    // The next run refused before any copy still takes back the killed one.
    f.drives.freeBytes = 10;
    auto refused = set.installer();
    EXPECT_EQ(refused->Button1Click('C', 0), InstallOutcome::Failed);
    ASSERT_GE(f.boxes.texts().size(), 2u);
    EXPECT_EQ(f.boxes.texts()[0],
              "Une installation précédente a été interrompue : elle est réparée.");
    EXPECT_EQ(set.driveC(), before);

    f.boxes.boxes.clear();
    f.drives.freeBytes.reset();
    f.services.programFile = f.temp.write("bin/TALOSET.EXE", "MZ");
    auto next = set.installer();
    EXPECT_EQ(next->Button1Click('C', 0), InstallOutcome::Completed);
    EXPECT_EQ(f.boxes.texts(), std::vector<std::string>{"Installation terminée"});
    EXPECT_EQ(readText(f.onDrive('C', "TALORA/NOTE.TXT")), "note");
    EXPECT_EQ(readText(f.onDrive('C', "TALORA/ELEVE.REP")), "copie d'un élève");
    EXPECT_EQ(namesIn(f.onDrive('C', "TALORA")),
              (std::vector<std::string>{"CLASSE", "DEUX.EXE", "ELEVE.REP", "LISEZ.TXT", "NOTE.TXT",
                                        "TALOSET.LST", "UN.EXE"}));
}

// The journal of a run that is still alive is never taken back by another
// run: that one ends, and the live run's files stay.
TEST(TwoDisketteSet, ALiveRunsJournalIsLeftAlone) {
    TwoDiskettes set;
    auto& f = set.f;
    set.writeSet();
    const std::string journal = f.onDrive('C', "TALORA/.TALOSET.JNL").string();
    const std::string copied = f.onDrive('C', "TALORA/EN_COURS.EXE").string();
    f.temp.write("c/TALORA/EN_COURS.EXE", "copié par l'autre installation");
    f.temp.write("c/TALORA/.TALOSET.JNL", "N\t" + copied + "\n");
    const int held = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    auto installer = set.installer();
    EXPECT_EQ(installer->Button1Click('C', 0), InstallOutcome::Failed);
    ::close(held);
    ASSERT_EQ(f.boxes.details.size(), 1u);
    EXPECT_NE(f.boxes.details[0].find("Une autre installation est en cours sur le disque C:"),
              std::string::npos)
        << f.boxes.details[0];
    EXPECT_EQ(readText(copied), "copié par l'autre installation");
    EXPECT_TRUE(fs::exists(journal));
    EXPECT_TRUE(f.lz.calls.empty());
}

// Uninstalling takes away what the installation wrote, and only that: the
// teacher's files and the files changed since stay, and are named.
TEST(TwoDisketteSet, UninstallTakesAwayOnlyWhatTheInstallationWrote) {
    TwoDiskettes set;
    auto& f = set.f;
    fs::remove_all(f.temp.path() / "c/TALORA");
    f.temp.write("c/TALORA/ELEVE.REP", "copie d'un élève"); // before the installation
    set.writeSet();
    auto installer = set.installer();
    ASSERT_EQ(installer->Button1Click('C', 0), InstallOutcome::Completed);
    ASSERT_TRUE(fs::exists(f.onDrive('C', "TALORA/TALOSET.LST")));
    // The teacher edits the questionnaire and hands in another sheet.
    f.temp.write("c/TALORA/CLASSE/GEO.QCM", "questionnaire modifié");
    f.temp.write("c/TALORA/BOB.REP", "copie de Bob");

    f.boxes.boxes.clear();
    f.boxes.details.clear();
    EXPECT_EQ(installer->Uninstall('C'), InstallOutcome::Completed);
    EXPECT_EQ(f.boxes.texts(), std::vector<std::string>{"Désinstallation terminée"});
    ASSERT_EQ(f.boxes.details.size(), 1u);
    EXPECT_EQ(f.boxes.details[0],
              "4 fichiers retirés de C:\\TALORA, avec les entrées du menu. Gardés, car créés ou "
              "modifiés depuis l'installation : BOB.REP, CLASSE/GEO.QCM, ELEVE.REP.");
    EXPECT_EQ(set.driveC(), (std::map<std::string, std::string>{
                                {"TALORA", "<dossier>"},
                                {"TALORA/BOB.REP", "copie de Bob"},
                                {"TALORA/CLASSE", "<dossier>"},
                                {"TALORA/CLASSE/GEO.QCM", "questionnaire modifié"},
                                {"TALORA/ELEVE.REP", "copie d'un élève"},
                            }));
    // Nothing is recorded any more.
    EXPECT_EQ(installer->Uninstall('C'), InstallOutcome::Failed);
}

// A folder path that leaves its drive, by ".." or through a link planted
// out of it, is said as such, not as a missing parent.
TEST(OutOfTheDrive, AFolderOutOfItsDriveIsSaidSo) {
    struct Case {
        const char* what;
        const char* folder;
    };
    const Case cases[] = {
        {"climbing above the drive", "\\..\\..\\X"},
        {"through a link out of the drive", "\\LIEN\\X"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InstallerFixture f;
        fs::create_directories(f.temp.path() / "outside");
        fs::create_directory_symlink(f.temp.path() / "outside", f.temp.path() / "d" / "LIEN");
        f.writeScript(std::string("[REPE\r\n") + c.folder + "\r\n");
        EXPECT_EQ(f.installer.Button1Click('D', 0), InstallOutcome::Failed);
        ASSERT_EQ(f.boxes.details.size(), 1u);
        EXPECT_EQ(f.boxes.details[0], std::string("Création du dossier D:") + c.folder +
                                          " : ce chemin sort de son lecteur.");
        EXPECT_TRUE(fs::is_empty(f.temp.path() / "outside"));
    }
}

TEST(CheckListDamage, AFileListedTwiceWithTwoContentsIsADamagedList) {
    const std::string a = sumLine("abc", "A.TX_", "\\TALORA\\A.TXT");
    struct Case {
        const char* what;
        std::string bytes;
        int badLine; // 0: read
    };
    const Case cases[] = {
        {"twice the same", a + a, 0},
        {"another content", a + sumLine("abd", "A.TX_", "\\TALORA\\A.TXT"), 2},
        {"another content, the name in other letters",
         a + sumLine("abd", "a.tx_", "\\talora\\a.txt"), 2},
        {"another size", a + sumLine("abcd", "A.TX_", "\\TALORA\\A.TXT"), 2},
        {"the same file to another target", a + sumLine("abd", "A.TX_", "\\TALORA\\B.TXT"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto parsed = CheckList::parse(c.bytes);
        if (c.badLine == 0) {
            EXPECT_TRUE(std::holds_alternative<CheckList>(parsed));
        } else {
            ASSERT_TRUE(std::holds_alternative<int>(parsed));
            EXPECT_EQ(std::get<int>(parsed), c.badLine);
        }
    }
}

// A script target too long for a line is refused, never cut to another name.
TEST(LongTargets, AnEntryLongerThanALineIsRefused) {
    InstallerFixture f;
    f.writeSource("A.TXT", "a");
    const std::string target = "\\TALORA\\" + std::string(250, 'n') + ".TXT";
    f.writeScript("[FICH\r\n@_A.TXT " + target + "\r\n");
    EXPECT_EQ(f.installer.Button1Click('D', 0), InstallOutcome::Failed);
    ASSERT_EQ(f.boxes.details.size(), 1u);
    EXPECT_NE(f.boxes.details[0].find("la ligne 2 a plus de 255 caractères"), std::string::npos)
        << f.boxes.details[0];
    EXPECT_FALSE(fs::exists(f.onDrive('D', "TALORA")));
}

} // namespace
// The paths of the run's journal and of the list of what was installed:
// every byte a host allows comes back, and a damaged field is refused, never
// taken for another path (nor an exception that ends the repair).
TEST(PathEscapes, EveryPathComesBackAndDamageIsRefused) {
    const std::string paths[] = {"/home/ana/TALORA/GEO.QCM",     "a\tb", "a\nb\rc", "100%", "%25",
                                 std::string("\xC9t\xE9\0x", 5), ""};
    for (const auto& path : paths) {
        const std::string line = escapedPath(path);
        EXPECT_EQ(line.find_first_of("\t\r\n"), std::string::npos) << line;
        EXPECT_EQ(unescapedPath(line), path) << line;
    }
    for (const char* bad : {"%", "%4", "%zz", "a%G1", "%-1"}) {
        EXPECT_EQ(unescapedPath(bad), std::nullopt) << bad;
    }
}

} // namespace talora
