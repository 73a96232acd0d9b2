/*
 * Runs the two correction commands, for a whole folder and for one chosen sheet, on a temporary
 * class folder without a dialog or a printer. Callbacks in the seams stand in for the choosers and
 * the hourglass, the recording printer keeps the calls it gets, and the fixture's boxes and files
 * keep the messages and the counts of openings and closings. A run asks for the questionnaire,
 * reads the sheets that belong to it and prints them. The tests then compare titles, messages and
 * return values, mostly with a fresh fixture for each case.
 */
#include "correction_runs.h"
#include "marking/answer_file_search.h"
#include "recording_printer.h"
#include "review_fixture.h"

#include <gtest/gtest.h>

using namespace talora;
using namespace talora::testing;
using samples::ticks;

namespace {

using Texts = std::vector<std::string>;

// A class folder: three sheets of T.QCM (one named in small letters), two of
// another questionnaire, a folder named like an answer file, and a stray file.
struct RunFixture : ReviewFixture {
    RecordingPrinter printer;
    // One entry per call of the questionnaire chooser, so a comparison with a one-element vector
    // checks both the flag and that the chooser ran once.
    std::vector<bool> prepared;
    // A bare name such as B.REP, whereas the questionnaire chooser returns a path with its folder;
    // nullopt is a chooser closed without OK.
    std::optional<std::string> chooserAnswer;
    int hourglassOn = 0, hourglassOff = 0;
    CorrectionSeams seams;

    // The callbacks capture this, so the fixture must stay where it was built: those of a copy
    // would still write to the first object.
    RunFixture() {
        putQuestionnaire("T.QCM", {{"Q", {{"oui", true}, {"non"}}}});
        putSheet("A.REP", {.pupil = "Ana", .questionnaire = "T.QCM", .answers = "\x01"});
        putSheet("B.REP", {.pupil = "Bob", .questionnaire = "t.qcm", .answers = "\x02"});
        putSheet("c.rep", {.pupil = "Cyd", .questionnaire = "T.QCM", .answers = "\x03"});
        putSheet("X.REP", {.pupil = "Xav", .questionnaire = "AUTRE.QCM"});
        // The trailing blank makes this another questionnaire's name: Yan is not among the titles
        // expected below.
        putSheet("Y.REP", {.pupil = "Yan", .questionnaire = "T.QCM "});
        put("NOTES.TXT", "T.QCM");
        // The search lists this folder because of its name, but it cannot be read as a file, which
        // gives the folder run its one failure.
        std::filesystem::create_directory(folder.path() / "DOSSIER.REP");
        seams.chooseQuestionnaire = [this](bool prepare) -> std::optional<std::string> {
            prepared.push_back(prepare);
            return folder.prefix() + "T.QCM";
        };
        seams.chooseAnswerFile = [this] { return chooserAnswer; };
        seams.hourglass = [this](bool on) { (on ? hourglassOn : hourglassOff)++; };
    }
    // rfind from position 0 can match only at the start of the call, and substr(6) drops the six
    // characters of "title ", so "title Ana" gives "Ana".
    Texts titles() const {
        Texts out;
        for (const auto& c : printer.calls) {
            if (c.rfind("title ", 0) == 0) {
                out.push_back(c.substr(6));
            }
        }
        return out;
    }
};

} // namespace

TEST(AnswerFileSearch, EveryRepEntryAnyCaseFoldersIncluded) {
    RunFixture f;
    auto found = searchAnswerFiles(f.folder.prefix());
    // The folder lists its entries in no fixed order, so they are sorted here by bytes, which puts
    // "c.rep" after the capitals; sortedAnswerFiles puts it between B and D.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (Texts{"A.REP", "B.REP", "DOSSIER.REP", "X.REP", "Y.REP", "c.rep"}));
    EXPECT_EQ(sortedAnswerFiles(f.folder.prefix()),
              (Texts{"A.REP", "B.REP", "c.rep", "DOSSIER.REP", "X.REP", "Y.REP"}));
    EXPECT_TRUE(searchAnswerFiles(f.folder.prefix() + "missing/").empty());
}

TEST(CorrectAll, PrintsTheQuestionnairesSheetsInFolderOrderAndGoesPastFailures) {
    RunFixture f;
    // False because DOSSIER.REP fails, even though the three sheets are printed.
    EXPECT_FALSE(CorrectAllAnswerFiles(*f.state, f.context, f.printer, f.seams));
    EXPECT_EQ(f.prepared, std::vector<bool>{false}); // the dialog is not prepared
    // The folder's own order, other questionnaires passed over silently.
    Texts expected;
    // The expected order is taken from the search itself, since it depends on the file system and
    // cannot be written out.
    for (const auto& name : searchAnswerFiles(f.folder.prefix())) {
        if (name == "A.REP" || name == "B.REP" || name == "c.rep") {
            expected.push_back(name == "A.REP" ? "Ana" : name == "B.REP" ? "Bob" : "Cyd");
        }
    }
    EXPECT_EQ(f.titles(), expected);
    EXPECT_EQ(f.printer.jobs, 3);
    EXPECT_EQ(f.printer.ended, 3);
    EXPECT_EQ(f.boxes.texts(), Texts{"Impossible d'ouvrir le fichier. Passage au suivant..."});
    EXPECT_EQ(f.hourglassOn, 3);
    EXPECT_EQ(f.hourglassOff, 3);
    EXPECT_EQ(f.files.opened, f.files.closed);
    EXPECT_TRUE(f.state->answerFileName.empty()); // left as it was
}

TEST(CorrectAll, APrinterThatFailsGivesOneMessagePerSheetAndTheRunGoesOn) {
    RunFixture f;
    f.printer.refuseBegin = true;
    CorrectAllAnswerFiles(*f.state, f.context, f.printer, f.seams);
    int reportFailures = 0;
    for (const auto& t : f.boxes.texts()) {
        // The comparison adds 0 or 1, so this counts the matching messages.
        reportFailures += t == "Erreur dans la procédure \"Corrige_Imprime\"";
    }
    EXPECT_EQ(reportFailures, 3);
    EXPECT_EQ(f.boxes.boxes.size(), 4u); // and the folder's message
}

TEST(CorrectAll, NothingToDo) {
    {
        RunFixture f;
        // Choosing no questionnaire is not a failure: the run returns true and nothing reaches the
        // printer.
        f.seams.chooseQuestionnaire = [](bool) { return std::nullopt; };
        EXPECT_TRUE(CorrectAllAnswerFiles(*f.state, f.context, f.printer, f.seams));
        EXPECT_TRUE(f.printer.calls.empty());
    }
    {
        // The plain fixture has no answer file at all, so an empty search must end the run with
        // true and without a message.
        ReviewFixture empty;
        RecordingPrinter printer;
        empty.putQuestionnaire("T.QCM", {{"Q", {{"oui", true}}}});
        CorrectionSeams seams;
        seams.chooseQuestionnaire = [&](bool) { return empty.folder.prefix() + "T.QCM"; };
        EXPECT_TRUE(CorrectAllAnswerFiles(*empty.state, empty.context, printer, seams));
        EXPECT_TRUE(printer.calls.empty());
        EXPECT_TRUE(empty.boxes.boxes.empty());
    }
    {
        RunFixture f;
        // A questionnaire that cannot be opened stops the run before the sheets: the message about
        // DOSSIER.REP does not appear.
        f.seams.chooseQuestionnaire = [&f](bool) { return f.folder.prefix() + "NONE.QCM"; };
        EXPECT_FALSE(CorrectAllAnswerFiles(*f.state, f.context, f.printer, f.seams));
        EXPECT_EQ(f.boxes.texts(), Texts{"Erreur à l'ouverture du fichier"}); // nothing added
        EXPECT_TRUE(f.printer.calls.empty());
    }
}

TEST(CorrectOne, PicksReadsAndPrintsOneSheet) {
    struct Case {
        const char* what;
        std::optional<std::string> chosen;
        Texts titles;
        Texts messages;
    } cases[] = {
        {"a sheet of the questionnaire", "B.REP", {"Bob"}, {}},
        {"chooser closed without OK", std::nullopt, {}, {}},
        {"a sheet of another questionnaire",
         "X.REP",
         {},
         {"Correspondance des fichiers QCM et REP incorrecte"}},
        {"a folder", "DOSSIER.REP", {}, {"Impossible d'ouvrir le fichier"}},
    };
    // Unlike the folder run, which passes over another questionnaire's sheet in silence, the
    // single run tells the user of the mismatch.
    for (const auto& c : cases) {
        RunFixture f;
        f.chooserAnswer = c.chosen;
        CorrectOneAnswerFile(*f.state, f.context, f.printer, f.seams);
        EXPECT_EQ(f.prepared, std::vector<bool>{true}) << c.what;
        EXPECT_EQ(f.titles(), c.titles) << c.what;
        EXPECT_EQ(f.boxes.texts(), c.messages) << c.what;
        EXPECT_EQ(f.files.opened, f.files.closed) << c.what;
    }
}

TEST(CorrectOne, ASecondOpeningThatFailsPrintsNothing) {
    RunFixture f;
    f.chooserAnswer = "A.REP";
    // The first reading succeeds; the file vanishes before the second.
    struct VanishingFiles final : FileSystem {
        FileSystem& inner;
        // Counts the openings of A.REP alone: && leaves it untouched for other paths, so loading
        // the questionnaire does not shift the count.
        int opens = 0;
        explicit VanishingFiles(FileSystem& i) : inner(i) {}
        std::unique_ptr<ReadableFile> openForReading(const std::string& path) override {
            // A null pointer is how a failed opening is reported; the first opening of A.REP makes
            // the count 1 and goes through, the second makes it 2 and fails.
            return path.ends_with("A.REP") && ++opens == 2 ? nullptr : inner.openForReading(path);
        }
    } vanishing(f.files);
    // Shares the fixture's boxes, so the messages can still be checked there although the files
    // now go through the wrapper.
    ReviewContext context{f.boxes, vanishing, "talovue"};
    EXPECT_FALSE(CorrectOneAnswerFile(*f.state, context, f.printer, f.seams));
    EXPECT_EQ(f.boxes.texts(), Texts{"Impossible d'ouvrir le fichier..."});
    EXPECT_TRUE(f.printer.calls.empty());
}

// A close that fails after a whole read loses nothing: both runs print (the
// questionnaire's own close is told, as its load always told it).
TEST(CorrectionRuns, ACloseThatFailsAfterAWholeReadStillPrints) {
    RunFixture all;
    all.files.failClose = true;
    CorrectAllAnswerFiles(*all.state, all.context, all.printer, all.seams);
    EXPECT_EQ(all.printer.jobs, 3);
    // Closing fails for the sheets too, yet only one such message appears; the second one comes
    // from DOSSIER.REP.
    EXPECT_EQ(all.boxes.texts(), (Texts{"Impossible de fermer le fichier...",
                                        "Impossible d'ouvrir le fichier. Passage au suivant..."}));

    RunFixture one;
    one.files.failClose = true;
    one.chooserAnswer = "A.REP";
    EXPECT_TRUE(CorrectOneAnswerFile(*one.state, one.context, one.printer, one.seams));
    EXPECT_EQ(one.printer.jobs, 1);
    EXPECT_EQ(one.boxes.texts(), Texts{"Impossible de fermer le fichier..."});
}
