// The reviewer's command line: without a command, one file is the file the
// window opens; more is refused.
#include "command_line.h"

#include <gtest/gtest.h>

using talora::parseTalovueOptions;
using Mode = talora::TalovueOptions::Mode;

TEST(TalovueCommandLine, WindowTakesAtMostOneFile) {
    // Whether two names are accepted depends on the command: "A.QCM B.REP" is refused when given
    // alone but accepted after --results, while "A.QCM" alone opens the window and is too few for
    // --results.
    const struct {
        // Starts with the program name, as a real argument list does; the expected files show that
        // the parser leaves this first element out.
        QStringList arguments;
        Mode mode;
        // Expected in refused rows too: the names read are still returned with Mode::Error, as
        // {"A.QCM", "B.REP"} in the fourth row.
        std::vector<std::string> files;
    } cases[] = {
        {{"talovue"}, Mode::Window, {}},
        {{"talovue", "/c/GEO.QCM"}, Mode::Window, {"/c/GEO.QCM"}},
        {{"talovue", "ALICE.REP"}, Mode::Window, {"ALICE.REP"}},
        {{"talovue", "A.QCM", "B.REP"}, Mode::Error, {"A.QCM", "B.REP"}},
        {{"talovue", "--results", "A.QCM", "B.REP"}, Mode::Results, {"A.QCM", "B.REP"}},
        {{"talovue", "--results", "A.QCM"}, Mode::Error, {"A.QCM"}},
    };
    for (const auto& c : cases) {
        const auto options = parseTalovueOptions(c.arguments);
        // The command line is streamed into the failure text because the rows share this one
        // assertion. EXPECT does not stop the test, so the later rows still run.
        EXPECT_EQ(options.mode, c.mode) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(options.files, c.files) << c.arguments.join(' ').toStdString();
    }
    // The table has no message column, so the wording of the window's refusal is checked here,
    // with two .QCM files instead of a .QCM and a .REP.
    EXPECT_EQ(parseTalovueOptions({"talovue", "A.QCM", "B.QCM"}).message,
              "un seul fichier à ouvrir dans la fenêtre.");
}

// Argument errors in French: a name starting with "-" needs "--" before it,
// an option given twice is refused, a value that is missing is named.
TEST(TalovueCommandLine, ArgumentErrorsAreFrench) {
    // Both spellings of an option count as the same one: "--printer pdf:/a" followed by
    // "--printer=pdf:/b" is given twice. One dash and two dashes are refused differently: "-x" is
    // treated as a file name that needs "--", "--bogus" as an unknown option.
    const struct {
        QStringList arguments;
        // Compared whole, so accents, guillemets and the spaces inside them count. The refused
        // name appears twice in the "--" advice, at the start and in the example, whereas GEO.QCM
        // there is fixed text: the "-x" row shows it without having been given it.
        std::string message;
    } cases[] = {
        {{"talovue", "--results", "GEO.QCM", "-X.REP"},
         "« -X.REP » n'est pas une option. Un nom de fichier qui commence par « - » se donne "
         "après « -- », par exemple : talovue --results GEO.QCM -- -X.REP."},
        {{"talovue", "--summary", "GEO.QCM", "--summary"},
         "l'option « --summary » est donnée deux fois."},
        {{"talovue", "--summary", "GEO.QCM", "--printer", "pdf:/a", "--printer=pdf:/b"},
         "l'option « --printer » est donnée deux fois."},
        {{"talovue", "--summary", "GEO.QCM", "--format"},
         "il manque la valeur de l'option « --format »."},
        {{"talovue", "--bogus"}, "option inconnue : « --bogus » (talovue --help les liste)."},
        {{"talovue", "-x"},
         "« -x » n'est pas une option. Un nom de fichier qui commence par « - » se donne après "
         "« -- », par exemple : talovue --results GEO.QCM -- -x."},
    };
    for (const auto& c : cases) {
        const auto options = parseTalovueOptions(c.arguments);
        EXPECT_EQ(options.mode, Mode::Error) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(options.message, c.message) << c.arguments.join(' ').toStdString();
    }
    // After "--" a name is a name, even one like an option; a value may start with "-".
    const auto named = parseTalovueOptions({"talovue", "--results", "GEO.QCM", "--", "-X.REP"});
    // Without the "--", this same command is the first refused row of the table above.
    EXPECT_EQ(named.mode, Mode::Results);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(named.files, (std::vector<std::string>{"GEO.QCM", "-X.REP"}));
    const auto valued = parseTalovueOptions({"talovue", "--print-all", "G.QCM", "--printer", "-p"});
    EXPECT_EQ(valued.mode, Mode::PrintAll);
    // "-p" directly follows an option that takes a value, so it is not refused as "-x" is above.
    EXPECT_EQ(valued.printer, "-p");
}

// The printing choice of the reports goes with the two printing commands only.
TEST(TalovueCommandLine, ReportScaleMarkGoesWithThePrintingCommands) {
    // The option may stand before or after its command, as the second row shows. The last row has
    // no command at all, so the window refuses it just as --summary does.
    const struct {
        QStringList arguments;
        Mode mode;
        bool scaleMark;
    } cases[] = {
        {{"talovue", "--print-all", "G.QCM", "--report-scale-mark"}, Mode::PrintAll, true},
        {{"talovue", "--report-scale-mark", "--print", "G.QCM", "A.REP"}, Mode::Print, true},
        {{"talovue", "--print-all", "G.QCM"}, Mode::PrintAll, false},
        {{"talovue", "--summary", "G.QCM", "--report-scale-mark"}, Mode::Error, true},
        {{"talovue", "G.QCM", "--report-scale-mark"}, Mode::Error, true},
    };
    for (const auto& c : cases) {
        const auto options = parseTalovueOptions(c.arguments);
        EXPECT_EQ(options.mode, c.mode) << c.arguments.join(' ').toStdString();
        // Checked in refused rows as well: the flag stays true there, so a caller has to look at
        // the mode before using it.
        EXPECT_EQ(options.reportScaleMark, c.scaleMark) << c.arguments.join(' ').toStdString();
        // Both refused rows break the same rule and share one message, which is why the table has
        // no column for it.
        if (c.mode == Mode::Error) {
            EXPECT_EQ(options.message, "--report-scale-mark va avec --print ou --print-all.");
        }
    }
}

// The paper tests' commands: what each takes, and what goes with which.
TEST(TalovueCommandLine, PaperCommands) {
    // Most refusals differ from an accepted row by one detail. For --copies, 30 passes, while 0 is
    // below the range 1 to 9999 and "3x" is refused for its trailing letter instead of being read
    // as 3. --answer-sheets cannot do without --output, but --read-scans is accepted with or
    // without it.
    const struct {
        QStringList arguments;
        Mode mode;
        std::string message; // when refused
    } cases[] = {
        {{"talovue", "--answer-sheets", "A.QCM", "--output", "f.pdf", "--copies", "30"},
         Mode::AnswerSheets,
         ""},
        {{"talovue", "--answer-sheets", "A.QCM", "--output", "f.pdf", "--paper", "letter",
          "--layout", "l.json", "--class-list", "CLASSE.TXT"},
         Mode::AnswerSheets,
         ""},
        {{"talovue", "--answer-sheets", "A.QCM"},
         Mode::Error,
         "il faut le PDF à écrire : --output FICHIER.pdf."},
        {{"talovue", "--answer-sheets", "A.QCM", "--output", "f.pdf", "--copies", "0"},
         Mode::Error,
         "--copies veut un nombre de feuilles de 1 à 9999."},
        {{"talovue", "--answer-sheets", "A.QCM", "--output", "f.pdf", "--copies", "3x"},
         Mode::Error,
         "--copies veut un nombre de feuilles de 1 à 9999."},
        {{"talovue", "--answer-sheets", "A.QCM", "--output", "f.pdf", "--copies", "3",
          "--class-list", "L"},
         Mode::Error,
         "--copies ou --class-list, pas les deux."},
        {{"talovue", "--answer-sheets", "A.QCM", "--output", "f.pdf", "--paper", "a5"},
         Mode::Error,
         "papier inconnu : a5 (a4 ou letter)."},
        {{"talovue", "--question-paper", "A.QCM", "--output", "s.pdf"}, Mode::QuestionPaper, ""},
        {{"talovue", "--question-paper", "A.QCM", "--output", "s.pdf", "--layout", "l.json"},
         Mode::Error,
         "--layout va avec --answer-sheets."},
        {{"talovue", "--read-scans", "A.QCM", "s.pdf", "p.jpg", "--uncertain", "ticked"},
         Mode::ReadScans,
         ""},
        {{"talovue", "--read-scans", "A.QCM", "s.pdf", "--output", "/tmp"}, Mode::ReadScans, ""},
        {{"talovue", "--read-scans", "A.QCM"},
         Mode::Error,
         "il faut un questionnaire et au moins un fichier scanné."},
        {{"talovue", "--read-scans", "A.QCM", "s.pdf", "--uncertain", "maybe"},
         Mode::Error,
         "--uncertain veut ticked, empty ou ask."},
        {{"talovue", "--summary", "A.QCM", "--uncertain", "ticked"},
         Mode::Error,
         "--uncertain va avec --read-scans."},
        {{"talovue", "--read-scans", "A.QCM", "s.pdf", "--copies", "2"},
         Mode::Error,
         "--copies va avec --answer-sheets."},
        {{"talovue", "--summary", "A.QCM", "--paper", "a4"},
         Mode::Error,
         "--paper va avec --answer-sheets ou --question-paper."},
    };
    for (const auto& c : cases) {
        const auto options = parseTalovueOptions(c.arguments);
        EXPECT_EQ(options.mode, c.mode) << c.arguments.join(' ').toStdString();
        // Accepted rows hold an empty string only to fill the column; it is not compared.
        if (c.mode == Mode::Error) {
            EXPECT_EQ(options.message, c.message) << c.arguments.join(' ').toStdString();
        }
    }
    const auto read = parseTalovueOptions({"talovue", "--read-scans", "A.QCM", "1.pdf", "2.png"});
    // Vector equality also checks the order: the questionnaire comes first, then the scans as they
    // were given.
    EXPECT_EQ(read.files, (std::vector<std::string>{"A.QCM", "1.pdf", "2.png"}));
    // Without --uncertain the parser fills in "ask", one of the three words the option accepts, so
    // code using the field finds a usable value.
    EXPECT_EQ(read.uncertain, "ask");
}
