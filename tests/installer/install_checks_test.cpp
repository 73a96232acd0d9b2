// What keeps a damaged or hostile set from passing for a good one: the
// check list, sources kept inside the diskettes' folder, an interrupted run,
// and the reasons the user is given.

#include "installer_fixture.h"
#include "sha256.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

namespace talora {
namespace {

using testing::InstallerFixture;
using testing::namesIn;
using testing::readText;
using testing::sumLine;
using testing::szddLiterals;
namespace fs = std::filesystem;

TEST(Sha256, KnownDigests) {
    struct Case {
        std::string input;
        const char* hex;
    };
    // The lengths matter as much as the digests. Empty input is padding alone. 56 bytes is the
    // shortest input whose padding spills into a second block, as 56 plus the marker byte and the
    // eight-byte length makes 65, over 64. A million bytes is exactly 15625 blocks, so the padding
    // there fills a block of its own.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        // The trace gives the length, not the text, since one input is a million characters long.
        SCOPED_TRACE(c.input.size());
        Sha256 whole;
        whole.update(c.input);
        EXPECT_EQ(toHex(whole.finish()), c.hex);
        // Fed in uneven pieces, the same digest.
        Sha256 pieces;
        // Steps grow 1, 4, 13, 40 and so on, so the cuts fall off block boundaries. The 56-byte
        // input is cut at 0, 1, 5 and 18, and substr clips the last piece from 40 bytes to 38. The
        // step must change after it is added to the position, or bytes would be skipped. Empty
        // input never enters the loop, so finish is also tried with no update before it.
        for (std::size_t at = 0, step = 1; at < c.input.size(); at += step, step = step * 3 + 1) {
            pieces.update(std::string_view(c.input).substr(at, step));
        }
        EXPECT_EQ(toHex(pieces.finish()), c.hex);
        EXPECT_EQ(digestFromHex(c.hex).has_value(), true);
    }
    EXPECT_FALSE(digestFromHex("abc").has_value());
    // The length is right here, 64 characters, so only the last one, which is no hex digit, can
    // cause the refusal.
    EXPECT_FALSE(digestFromHex(std::string(63, '0') + "g").has_value());
}

TEST(CheckList, LinesOfTheList) {
    const std::string good = sumLine("abc", "GEO.QC_", "\\TALORA\\GEO.QCM");
    struct Case {
        const char* what;
        std::string bytes;
        int badLine; // 0: read
    };
    const Case cases[] = {
        {"notes, blank lines, CR LF and Ctrl-Z", "; note\r\n\r\n" + good + "\x1A garbage", 0},
        {"a target with blanks", sumLine("x", "A.TX_", "\\MES DOCS\\A B.TXT"), 0},
        {"LF alone", "; note\n" + good, 0},
        {"no target", good.substr(0, good.find(" \\TALORA")) + "\r\n", 1},
        {"a size that is no number", "; x\r\n" + std::string(64, 'a') + " 1O A.TX_ \\A.TXT\r\n", 2},
        {"a digest too short", std::string(63, 'a') + " 10 A.TX_ \\A.TXT\r\n", 1},
        {"a negative size", std::string(64, 'a') + " -1 A.TX_ \\A.TXT\r\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto parsed = CheckList::parse(c.bytes);
        if (c.badLine != 0) {
            // The parser returns either the number of the bad line or the list. The ASSERT comes
            // first because std::get throws when the variant holds the other type.
            ASSERT_TRUE(std::holds_alternative<int>(parsed));
            EXPECT_EQ(std::get<int>(parsed), c.badLine);
        } else {
            ASSERT_TRUE(std::holds_alternative<CheckList>(parsed));
        }
    }
    const auto list = std::get<CheckList>(CheckList::parse(good));
    ASSERT_TRUE(list.find("geo.qc_", "\\talora\\geo.qcm").has_value()); // any letter case
    // The size is that of the content "abc", 3 bytes, not of a packed file. The ASSERT above
    // guards this dereference of an optional.
    EXPECT_EQ(list.find("GEO.QC_", "\\TALORA\\GEO.QCM")->size, 3u);
    // Source and target must both match: a known source with another target is not found.
    EXPECT_FALSE(list.find("GEO.QC_", "\\TALORA\\AUTRE.QCM").has_value());
}

// The set of one compressed and one plain file, with its list, and a good
// earlier installation of both on drive D.
class CheckedSet : public ::testing::Test {
protected:
    CheckedSet() {
        // The list describes the files as installed: the digest and size for PROG.EX_ are those of
        // the unpacked "programme", while writeSet stores it packed.
        list = sumLine("programme", "PROG.EX_", "\\TALORA\\PROG.EXE") +
               sumLine("lisez-moi", "LISEZ.TXT", "\\TALORA\\LISEZ.TXT");
        f.writeScript("[FICH\r\nxPROG.EX_ \\TALORA\\PROG.EXE\r\n"
                      "[FICH\r\n@xLISEZ.TXT \\TALORA\\LISEZ.TXT\r\n");
        // The earlier contents differ from those of every set used below, so reading a file tells
        // whether it was replaced, kept or put back.
        f.temp.write("d/TALORA/PROG.EXE", "ancien programme");
        f.temp.write("d/TALORA/LISEZ.TXT", "ancien lisez-moi");
    }
    // Without a sum no list is written, but one left by an earlier call stays in place. A test of
    // the unlisted set therefore has to start from a fresh fixture.
    void writeSet(std::string_view program, std::string_view readme,
                  std::optional<std::string> sum) {
        f.writeSource("PROG.EX_", szddLiterals(program));
        f.writeSource("LISEZ.TXT", readme);
        if (sum) {
            f.writeSource("TALOSET.SUM", *sum);
        }
    }
    InstallerFixture f;
    std::string list;
};

TEST_F(CheckedSet, AGoodSetInstalls) {
    writeSet("programme", "lisez-moi", list);
    EXPECT_EQ(f.installer.Button1Click('D', 0), InstallOutcome::Completed);
    EXPECT_EQ(readText(f.onDrive('D', "TALORA/PROG.EXE")), "programme");
    EXPECT_EQ(readText(f.onDrive('D', "TALORA/LISEZ.TXT")), "lisez-moi");
}

TEST_F(CheckedSet, AFileThatDiffersEndsTheRunAndKeepsTheEarlierFile) {
    struct Case {
        const char* what;
        std::string program;
        std::string readme;
        std::string reason;
    };
    // The size and the digest are caught at different moments. "lisez-moi!" has 10 bytes against 9
    // listed, which shows before any copy. "programmE" and "lisez-moI" keep the listed size, so
    // only the digest of the installed copy gives them away. The closing sentence about files put
    // back appears only in the last case, where the program had already been replaced when the
    // second file failed.
    const Case cases[] = {
        {"compressed file", "programmE", "lisez-moi",
         "Copie de " + f.temp.prefix() +
             "src/PROG.EX_ vers D:\\TALORA\\PROG.EXE : le fichier installé diffère de celui de la "
             "liste TALOSET.SUM (disquette abîmée) ; la copie a été retirée."},
        // Found before the first copy: the good program is not copied.
        {"plain file, one byte longer", "programme", "lisez-moi!",
         "Copie de " + f.temp.prefix() +
             "src/LISEZ.TXT vers D:\\TALORA\\LISEZ.TXT : le fichier de la disquette donne 10 "
             "octets, la liste TALOSET.SUM en annonce 9 (disquette abîmée)."},
        // Found after the first copy: the program copied is taken back.
        {"plain file, one byte changed", "programme", "lisez-moI",
         "Copie de " + f.temp.prefix() +
             "src/LISEZ.TXT vers D:\\TALORA\\LISEZ.TXT : le fichier installé diffère de celui de "
             "la liste TALOSET.SUM (disquette abîmée) ; la copie a été retirée. Rien n'est resté "
             "de cette installation : les fichiers qu'elle avait copiés ont été retirés, ceux "
             "qu'elle avait remplacés remis en place."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one fixture, so the recorded boxes must be emptied or the count of one
        // detail below would fail from the second case on.
        f.boxes.boxes.clear();
        f.boxes.details.clear();
        writeSet(c.program, c.readme, list);
        EXPECT_EQ(f.installer.Button1Click('D', 0), InstallOutcome::Failed);
        ASSERT_EQ(f.boxes.details.size(), 1u);
        EXPECT_EQ(f.boxes.details[0], c.reason);
        EXPECT_EQ(readText(f.onDrive('D', "TALORA/PROG.EXE")), "ancien programme");
        EXPECT_EQ(readText(f.onDrive('D', "TALORA/LISEZ.TXT")), "ancien lisez-moi");
        // The exact folder listing shows that no partial copy or set-aside file stays behind under
        // another name.
        EXPECT_EQ(namesIn(f.onDrive('D', "TALORA")),
                  (std::vector<std::string>{"LISEZ.TXT", "PROG.EXE"}));
        // EXPECT lets the loop go on after a failure, so the program is reset here to keep one
        // failed case from misleading the next.
        f.temp.write("d/TALORA/PROG.EXE", "ancien programme");
    }
}

TEST_F(CheckedSet, WithoutTheListTheSetInstallsUnchecked) {
    // These are altered contents that the previous test sees refused; with no list there is
    // nothing to compare them with.
    writeSet("programmE", "lisez-moi!", std::nullopt);
    EXPECT_EQ(f.installer.Button1Click('D', 0), InstallOutcome::Completed);
    EXPECT_EQ(readText(f.onDrive('D', "TALORA/PROG.EXE")), "programmE");
}

TEST_F(CheckedSet, AFileTheListDoesNotNameIsRefused) {
    // Once a list is present it must cover each file of the script: the readme is intact, but only
    // the program has an entry.
    writeSet("programme", "lisez-moi", sumLine("programme", "PROG.EX_", "\\TALORA\\PROG.EXE"));
    EXPECT_EQ(f.installer.Button1Click('D', 0), InstallOutcome::Failed);
    ASSERT_EQ(f.boxes.details.size(), 1u);
    EXPECT_EQ(f.boxes.details[0], "Copie de " + f.temp.prefix() +
                                      "src/LISEZ.TXT : ce fichier ne figure pas dans la liste "
                                      "TALOSET.SUM de la première disquette.");
    EXPECT_EQ(readText(f.onDrive('D', "TALORA/LISEZ.TXT")), "ancien lisez-moi");
}

TEST(InstallChecks, SourcesNeverClimbAboveTheDisketteFolder) {
    const char* entries[] = {
        "@_../../../../etc/hostname \\TALORA\\stolen.txt",
        "@_../outside/secret.txt \\TALORA\\stolen.txt",
        "@_..\\outside\\secret.txt \\TALORA\\stolen.txt",
        "@_SUB/../../outside/secret.txt \\TALORA\\stolen.txt",
        "x../outside/secret.txt \\TALORA\\stolen.txt",
        "@_/etc/hostname \\TALORA\\stolen.txt",
        "@_\\etc\\hostname \\TALORA\\stolen.txt",
        "@_C:\\outside\\secret.txt \\TALORA\\stolen.txt",
    };
    for (const char* entry : entries) {
        SCOPED_TRACE(entry);
        InstallerFixture f;
        // The sources lie in the src folder beside this one, so "../outside/secret.txt" leads to a
        // real file, and the one under c does the same for the C: entry. A refusal then can't be
        // mistaken for a missing file.
        f.temp.write("outside/secret.txt", "secret");
        f.temp.write("c/outside/secret.txt", "secret");
        f.writeScript(std::string("[FICH\r\n") + entry + "\r\n");
        EXPECT_EQ(f.installer.Button1Click('D', 0), InstallOutcome::Failed);
        EXPECT_FALSE(fs::exists(f.onDrive('D', "TALORA/stolen.txt")));
        ASSERT_EQ(f.boxes.details.size(), 1u);
        // Failure alone is not enough, since an absent file fails too; the reason must be that the
        // path leaves the folder.
        EXPECT_NE(f.boxes.details[0].find("sort du dossier des disquettes"), std::string::npos)
            << f.boxes.details[0];
    }
    // A subfolder of the diskette is inside it.
    InstallerFixture f;
    f.writeSource("SUB/NOTE.TXT", "note");
    f.writeScript("[FICH\r\n@_SUB/NOTE.TXT \\TALORA\\NOTE.TXT\r\n");
    EXPECT_EQ(f.installer.Button1Click('D', 0), InstallOutcome::Completed);
    EXPECT_EQ(readText(f.onDrive('D', "TALORA/NOTE.TXT")), "note");
}

TEST(InstallChecks, AnItemOutsideTheInstallationFolderIsRefused) {
    InstallerFixture f;
    // The valid group stands before the bad item, so a check made only on reaching the item would
    // come after the group had been sent.
    f.writeScript("[GROU\r\nTALORA\r\n[ITEM\r\n..\\..\\AILLEURS.EXE\r\n");
    EXPECT_EQ(f.installer.Button1Click('D', 0), InstallOutcome::Failed);
    // The whole script is read before its first step.
    EXPECT_TRUE(f.conversation.sent.empty());
}

TEST(InstallChecks, SigtermDuringACopyEndsTheRunThroughTheTrapAndLeavesNothing) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        InstallerFixture f;
        f.writeSource("BIG.EX_", szddLiterals(std::string(300000, 'x')));
        f.writeScript("[FICH\r\nxBIG.EX_ \\TALORA\\BIG.EXE\r\n[REPE\r\n\\AFTER\r\n");
        // The signal is raised in the middle of the copy, in the same thread, so its handler has
        // run before raise returns. Under the default action it would end the test program itself.
        f.lz.duringCopy = [signal] { std::raise(signal); };
        EXPECT_EQ(f.installer.Button1Click('D', 0), InstallOutcome::Failed);
        EXPECT_EQ(f.boxes.texts(), std::vector<std::string>{"Erreur à l'installation"});
        ASSERT_EQ(f.boxes.details.size(), 1u);
        EXPECT_NE(f.boxes.details[0].find("interromp"), std::string::npos) << f.boxes.details[0];
        // The installation folder this run made goes too.
        EXPECT_FALSE(fs::exists(f.onDrive('D', "TALORA")));
        // This folder belongs to the step after the copy, so its absence shows that the run
        // stopped instead of going on to the next directive.
        EXPECT_FALSE(fs::exists(f.onDrive('D', "AFTER")));
        EXPECT_FALSE(f.programFileExists());
    }
    // The signals are the system's again after the run.
    struct sigaction now {};
    // A null new action makes this call only read the current one.
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST(InstallChecks, TheReasonSaysWhichStepAndWhy) {
    struct Case {
        const char* what;
        std::string script;
        std::optional<std::int64_t> freeBytes;
        std::string reason;
    };
    // The free space is one byte short, 999 for 1000, to pin the limit. The missing-file reason
    // starts at "src/" because each case's fixture, and with it the temporary path, is made only
    // later in the loop.
    const Case cases[] = {
        {"free space", "[LIBR\r\n1000\r\n", 999,
         "Place sur le disque D: : 1000 octets nécessaires, 999 octets libres."},
        {"a bad number", "[PROGRESSION]\r\n5O\r\n", std::nullopt,
         "Script d'installation, directive [PROGRESSION] : « 5O » n'est pas un nombre entier. "
         "Le script est abîmé : rien n'a été installé."},
        {"a bad size", "[LIBRE]\r\n29x3696\r\n", std::nullopt,
         "Script d'installation, directive [LIBRE] : « 29x3696 » n'est pas un nombre entier. "
         "Le script est abîmé : rien n'a été installé."},
        {"a folder without its parent", "[REPE\r\n\\A\\B\r\n", std::nullopt,
         "Création du dossier D:\\A\\B : le dossier qui doit le contenir n'existe pas."},
        {"a file missing from the diskette", "[FICH\r\nxABSENT.EX_ \\TALORA\\A.EXE\r\n",
         std::nullopt,
         "src/ABSENT.EX_ vers D:\\TALORA\\A.EXE : le fichier est absent de la "
         "disquette."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InstallerFixture f;
        f.drives.freeBytes = c.freeBytes;
        f.writeScript(c.script);
        EXPECT_EQ(f.installer.Button1Click('D', 0), InstallOutcome::Failed);
        ASSERT_EQ(f.boxes.details.size(), 1u);
        const std::string& detail = f.boxes.details[0];
        // Only the end of the detail is compared, so text before the expected reason is allowed.
        // The min keeps the unsigned subtraction from wrapping: a detail shorter than the reason
        // is compared whole and fails plainly, where substr would otherwise throw.
        EXPECT_EQ(detail.substr(detail.size() - std::min(detail.size(), c.reason.size())),
                  c.reason);
    }
    // The installation folder taken by a file.
    InstallerFixture f;
    f.temp.write("d/TALORA", "un fichier");
    EXPECT_EQ(f.installer.Button1Click('D', 0), InstallOutcome::Failed);
    ASSERT_EQ(f.boxes.details.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the rest of the reason open.
    EXPECT_EQ(f.boxes.details[0].rfind("Création du dossier D:\\TALORA : ", 0), 0u)
        << f.boxes.details[0];
}

} // namespace
} // namespace talora
