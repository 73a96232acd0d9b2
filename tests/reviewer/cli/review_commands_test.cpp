/*
 * Runs the headless review commands on a sample class written to a temporary folder and checks
 * their exit status, output and error text. Many tests call a command function in process, with
 * message boxes written to the error stream; others start the built program through a shell, which
 * also covers its argument handling. Status 0 means the work was done, 1 that a file could not be
 * used, and 2 that the arguments were refused. Tests change files before they run a command, so
 * each one writes a folder of its own.
 */
#include "class_commands.h"
#include "command_line.h"
#include "recording_printer.h"
#include "review_commands.h"
#include "review_fixture.h"
#include "stream_boxes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

using namespace talora;
using namespace talora::testing;

namespace {

struct CommandRun {
    int status;
    std::string out;
    std::string err;
};

struct SampleClass {
    TempFolder folder;
    // A member is constructed before the constructor body runs, so the folder is ready when the
    // files are written into it.
    SampleClass() { samples::writeSampleClass(folder.path()); }
    std::string qcm() const { return folder.prefix() + "GEO.QCM"; }
};

// Takes commands with this argument order, such as runResults and runShow. Those that need a
// printer or a table format build their own context in the tests.
template <typename Command> CommandRun run(Command command, const SheetArguments& args) {
    std::ostringstream out, err;
    // The boxes and the command share err, so a message box shows up there as caption, colon and
    // text, in the order of writing.
    StreamBoxes boxes(err);
    HostFileSystem files;
    ReviewContext context{boxes, files, "talovue"};
    const int status = command(args, context, out, err);
    return {status, out.str(), err.str()};
}

// Takes texts, not numbers, because the output is compared as printed: the help calls repeat the
// sheet's own text, such as "aucun", and a mark below 10 keeps its leading blank.
std::string results(const char* b, const char* m, const char* o, const char* a, const char* note) {
    return std::string("B\t") + b + "\nM\t" + m + "\nO\t" + o + "\nA\t" + a + "\nL_Note\t" + note +
           "\n";
}

} // namespace

// The sample class against a hand calculation with its scale 1&-0.5~-1#-0.5:
// mark = good - bad - 0.5 x forgotten - 0.5 x help calls.
TEST(ResultsCommand, SampleClassAgainstHandCalculation) {
    const SampleClass sample;
    struct Case {
        const char* file;
        // DAVID gets 17 - 1 - 0.5 x 1 - 0.5 x 3 = 14.00. GAELLE's "aucun" counts as 0 help calls,
        // so 8 - 0.5 x 10 = 3.00. INES would get 5 - 0.5 x 13 = -1.50, but the mark stops at 0.00.
        std::string expected;
    } cases[] = {
        {"ALICE.REP", results("18", "0", "0", "0", "18.00")},
        {"BRUNO.REP", results("17", "4", "1", "0", "12.50")},
        {"CHLOE.REP", results("11", "0", "7", "0", " 7.50")},
        {"DAVID.REP", results("17", "1", "1", "3", "14.00")},
        {"FELIX.REP", results("17", "0", "1", "1", "16.00")},
        {"GAELLE.REP", results("8", "0", "10", "aucun", " 3.00")},
        {"HUGO.REP", results("17", "1", "1", "2", "14.50")},
        {"INES.REP", results("5", "0", "13", "0", " 0.00")},
    };
    for (const auto& c : cases) {
        // The answer file is a bare name, looked up in the questionnaire's folder and not in the
        // working directory.
        const CommandRun r = run(runResults, {sample.qcm(), c.file});
        EXPECT_EQ(r.status, 0) << c.file;
        EXPECT_EQ(r.out, c.expected) << c.file;
        EXPECT_EQ(r.err, "") << c.file;
    }
}

TEST(ResultsCommand, FailuresAndTheirExitStatus) {
    const SampleClass sample;
    struct Case {
        const char* what;
        SheetArguments args;
        int status;
        // The whole error text is compared, so an extra message fails the row. A questionnaire
        // that cannot be opened gives two lines, the failed opening and then the failed load. The
        // refused argument has the program name in front instead of a box caption.
        std::string err;
    } cases[] = {
        {"another questionnaire's sheet",
         {sample.qcm(), "EMMA.REP"},
         1,
         "Erreur: Correspondance des fichiers QCM et REP incorrecte\n"},
        {"missing answer file",
         {sample.qcm(), "NOBODY.REP"},
         1,
         "Erreur: Impossible d'ouvrir le fichier\n"},
        {"missing questionnaire",
         {sample.folder.prefix() + "NONE.QCM", "ALICE.REP"},
         1,
         "Erreur: Erreur à l'ouverture du fichier\nErreur: Erreur au chargement du fichier\n"},
        {"a name too long to hold",
         {sample.folder.prefix() + std::string(250, 'q') + ".QCM", "ALICE.REP"},
         1,
         "Erreur: Erreur à l'ouverture du fichier\nErreur: Erreur au chargement du fichier\n"},
        {"answer file in another folder",
         {sample.qcm(), "/tmp/ALICE.REP"},
         2,
         "talovue : le fichier de réponses doit se trouver dans le dossier du questionnaire.\n"},
    };
    for (const auto& c : cases) {
        const CommandRun r = run(runResults, c.args);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
    }
}

// A questionnaire that is empty, or cut inside its record: every headless
// command ends in failure and says why, the class tools and the print runs
// as the results command does (the loader alone is silent on an empty file).
TEST(HeadlessCommands, AQuestionnaireThatDoesNotLoadIsAlwaysSaid) {
    const SampleClass sample;
    std::string record;
    {
        std::ifstream in(sample.qcm(), std::ios::binary);
        // Sized before the read, because read() fills existing storage and does not grow the
        // string.
        record.assign(1379, '\0');
        in.read(record.data(), 1379);
    }
    const std::string failed = "Erreur: Erreur au chargement du fichier\n";
    const struct {
        const char* what;
        std::string bytes;
        std::string err;
    } files[] = {
        {"empty", "", failed},
        {"one byte short of a record", record, "Erreur: Erreur en lecture du fichier.\n" + failed},
    };
    using Command =
        std::function<int(const std::string&, const ReviewContext&, std::ostream&, std::ostream&)>;
    // Shared by both print commands and both files, so the job count checked at the end covers
    // four runs.
    talora::testing::RecordingPrinter printer;
    const std::string workbook = sample.folder.prefix() + "classe.xlsx";
    // Each lambda gives one command the common signature and fixes its other arguments, such as
    // the answer file or the table format. The print and export entries ignore the output stream
    // because their commands take none.
    const std::pair<const char*, Command> commands[] = {
        {"--results",
         [](auto& q, auto& c, auto& o, auto& e) {
             return runResults({q, "ALICE.REP"}, c, o, e);
         }},
        {"--show",
         [](auto& q, auto& c, auto& o, auto& e) {
             return runShow({q, "ALICE.REP"}, c, o, e);
         }},
        {"--print",
         [&](auto& q, auto& c, auto&, auto& e) {
             return runPrint({q, "ALICE.REP"}, c, printer, e);
         }},
        {"--print-all",
         [&](auto& q, auto& c, auto&, auto& e) { return runPrintAll(q, c, printer, e, false); }},
        {"--summary", [](auto& q, auto& c, auto& o,
                         auto& e) { return runSummary(q, TableFormat::Text, c, o, e); }},
        {"--stats", [](auto& q, auto& c, auto& o,
                       auto& e) { return runStats(q, TableFormat::Text, c, o, e); }},
        {"--answers", [](auto& q, auto& c, auto& o,
                         auto& e) { return runAnswers(q, TableFormat::Csv, c, o, e); }},
        {"--export",
         [&](auto& q, auto& c, auto&, auto& e) { return runExport(q, workbook, c, e); }},
    };
    for (const auto& file : files) {
        // Overwrites the questionnaire alone. The scale and the sheets stay as they were, so a
        // failure can be put down to these bytes.
        sample.folder.write("GEO.QCM", file.bytes);
        for (const auto& [name, command] : commands) {
            // New streams for each command, so that one command's message cannot satisfy the check
            // of the next.
            std::ostringstream out, err;
            StreamBoxes boxes(err);
            HostFileSystem host;
            const ReviewContext context{boxes, host, "talovue"};
            EXPECT_EQ(command(sample.qcm(), context, out, err), 1) << file.what << " " << name;
            EXPECT_EQ(err.str(), file.err) << file.what << " " << name;
            EXPECT_EQ(out.str(), "") << file.what << " " << name;
        }
    }
    // The questionnaire has to load before a print job starts or a workbook is created; a failed
    // run leaves neither behind.
    EXPECT_EQ(printer.jobs, 0);
    EXPECT_FALSE(std::filesystem::exists(workbook));
}

TEST(ResultsCommand, NoScaleFileGivesOneBoxAndTheDefaultScale) {
    const SampleClass sample;
    std::filesystem::remove(sample.folder.path() / "GEO.BAR");
    // An answer file may be given with its folder when that is the questionnaire's own, unlike the
    // refused /tmp/ALICE.REP above.
    const CommandRun r = run(runResults, {sample.qcm(), sample.folder.prefix() + "BRUNO.REP"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "TALOVUE pour Windows: Erreur en lecture du fichier barème... Application du "
                     "bareme par défaut.\n");
    EXPECT_EQ(r.out, results("17", "4", "1", "0", "13.00")); // 17 - 4 + 0 x 1
}

TEST(ShowCommand, LabelsAndNonEmptyRows) {
    const SampleClass sample;
    const CommandRun r = run(runShow, {sample.qcm(), "HUGO.REP"});
    ASSERT_EQ(r.status, 0);
    std::istringstream lines(r.out);
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);) {
        all.push_back(line);
    }
    // Five heading lines, one row of column titles and 80 table rows. Asserted first, because the
    // indexing below would run past the end of a shorter output.
    ASSERT_GE(all.size(), 5u + 1 + 80);
    EXPECT_EQ(all[0], "Nom_Qcm\tGEO.QCM");
    EXPECT_EQ(all[1], "Nom_Rpp\tHUGO.REP");
    EXPECT_EQ(all[2], "Nom\tHugo Lefèvre");
    EXPECT_EQ(all[3], "Debut\t22/12/2026 09:00:00");
    EXPECT_EQ(all[4], "Fin\t22/12/2026 09:25:00");
    EXPECT_EQ(all[5], "0\tQuestions posées\t® = Réponse proposée\tSolutions");
    // Question 1: Paris and Lille ticked (an answers byte of 10).
    EXPECT_EQ(all[6], "1\t1-Quelle est la capitale de la France ?\tLyon\t ");
    // Row n stands at index n + 5. The byte 10 is 2 + 8, bits 1 and 3, so answers 2 and 4 carry
    // the ® sign.
    EXPECT_EQ(all[7], "2\t\t® Paris\t«");
    EXPECT_EQ(all[9], "4\t\t® Lille\t ");
    EXPECT_EQ(all[10], "5\t\t  \t "); // an empty slot
    EXPECT_EQ(all.back(), "80\t\t  \t ");
    EXPECT_EQ(all.size(), 5u + 1 + 80);
}

TEST(TalovueBinary, ResultsAndExitStatus) {
    const SampleClass sample;
    // The shell prints the exit status as a last line, so one comparison covers output and status.
    // The redirection lets an unexpected error message fail it too.
    const std::string command = std::string(TALOVUE_BINARY) + " --results '" + sample.qcm() +
                                "' DAVID.REP 2>&1; echo \"status $?\"";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::array<char, 256> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
        // fgets stores at most 255 bytes and a terminator per call, so a longer line arrives in
        // pieces that are joined here.
        output += buffer.data();
    }
    ::pclose(pipe);
    EXPECT_EQ(output, results("17", "1", "1", "3", "14.00") + "status 0\n");

    const std::string bad = std::string(TALOVUE_BINARY) + " --results only-one 2>/dev/null";
    // std::system returns a wait status, from which WEXITSTATUS takes the exit code. One argument
    // where a questionnaire and a sheet are needed is refused with 2.
    EXPECT_EQ(WEXITSTATUS(std::system(bad.c_str())), 2);
}

namespace {

// The sample class written under other names: the questionnaire, its scale
// and the questionnaire's name inside each answer file.
void writeRenamedSampleClass(const TempFolder& folder, const std::string& questionnaire,
                             const std::string& scale) {
    // Works on a copy of each entry, so renaming and patching leave the sample list unchanged.
    for (auto file : samples::sampleClass()) {
        if (file.name == "GEO.QCM") {
            file.name = questionnaire;
        } else if (file.name == "GEO.BAR") {
            file.name = scale;
        } else {
            // The line ends on both sides make sure the name is a complete line. A sheet that
            // names another questionnaire has no such line and is written unchanged.
            const auto at = file.bytes.find("\r\nGEO.QCM\r\n");
            if (at != std::string::npos) {
                // Skips the two bytes of CR LF and replaces the 7 bytes of GEO.QCM. The new name
                // may have another length.
                file.bytes.replace(at + 2, 7, questionnaire);
            }
        }
        folder.write(file.name, file.bytes);
    }
}

} // namespace

// As the old file system found them: geo.qcm uses Geo.Bar beside it. Where
// names differ only in case, the exact spelling goes first, then the first in
// byte order. The sample scale gives BRUNO 12.50, "1&0~-1#-0.5" 13.00.
TEST(ResultsCommand, ScaleFoundWhateverTheCaseOfItsName) {
    // A forgotten answer costs nothing here instead of 0.5. BRUNO has one, so 17 - 4 - 0.5 = 12.50
    // becomes 17 - 4 = 13.00.
    const std::string other = "1&0~-1#-0.5\r\n";
    // For geo.qcm the exact spelling is geo.BAR, which wins although GEO.BAR comes earlier in byte
    // order. Without it capitals go first: GeO.bAr beats geO.bAr because G is 0x47 and g is 0x67.
    struct Case {
        const char* scale;               // the sample scale under this name
        std::vector<const char*> others; // names holding the other scale
        const char* mark;
    } cases[] = {
        {"Geo.Bar", {}, "12.50"},
        {"geo.bar", {}, "12.50"},
        {"GEO.BAR", {}, "12.50"},
        {"geo.BAR", {"GEO.BAR", "Geo.bar"}, "12.50"}, // the exact spelling
        {"GEO.bar", {"Geo.bar", "gEO.BAR"}, "12.50"}, // "GEO.bar" < "Geo.bar" < "gEO.BAR"
        {"GeO.bAr", {"geO.bAr"}, "12.50"},
    };
    for (const auto& c : cases) {
        // A new folder for each row, as files left from the row before would join the search. The
        // spellings are separate files, which needs a file system that tells case apart.
        const TempFolder folder;
        writeRenamedSampleClass(folder, "geo.qcm", c.scale);
        for (const char* name : c.others) {
            folder.write(name, other);
        }
        const CommandRun r = run(runResults, {folder.prefix() + "geo.qcm", "BRUNO.REP"});
        EXPECT_EQ(r.status, 0) << c.scale;
        EXPECT_EQ(r.err, "") << c.scale;
        EXPECT_EQ(r.out, results("17", "4", "1", "0", c.mark)) << c.scale;
    }
    // Only the other scale in a case variant: it is the one used.
    const TempFolder folder;
    writeRenamedSampleClass(folder, "geo.qcm", "GEO.BAR");
    std::filesystem::rename(folder.path() / "GEO.BAR", folder.path() / "unused");
    folder.write("gEo.BaR", other);
    EXPECT_EQ(run(runResults, {folder.prefix() + "geo.qcm", "BRUNO.REP"}).out,
              results("17", "4", "1", "0", "13.00"));
}

// ":" and "\" are ordinary characters of a Linux file name.
TEST(ResultsCommand, ColonsAndBackslashesBelongToTheFileName) {
    for (const std::string name : {"A:GEO.QCM", "C:\\TALORA\\GEO.QCM", "a:b\\GEO.QCM"}) {
        const TempFolder folder;
        // Replaces the last three letters, so A:GEO.QCM goes with A:GEO.BAR. Code that took the
        // colon or backslash for a separator would look for a different scale name.
        writeRenamedSampleClass(folder, name, name.substr(0, name.size() - 3) + "BAR");
        const std::string qcm = folder.prefix() + name;
        const CommandRun r = run(runResults, {qcm, "BRUNO.REP"});
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(r.err, "") << name;
        EXPECT_EQ(r.out, results("17", "4", "1", "0", "12.50")) << name;
        const CommandRun shown = run(runShow, {qcm, folder.prefix() + "BRUNO.REP"});
        EXPECT_EQ(shown.status, 0) << name;
        EXPECT_EQ(shown.out.substr(0, shown.out.find('\n')), "Nom_Qcm\t" + name) << name;
        // runSummary takes a path and a table format instead of sheet arguments, so it cannot go
        // through run().
        std::ostringstream out, err;
        StreamBoxes boxes(err);
        HostFileSystem files;
        ReviewContext context{boxes, files, "talovue"};
        EXPECT_EQ(runSummary(qcm, TableFormat::Csv, context, out, err), 0) << name;
        EXPECT_NE(out.str().find("BRUNO.REP"), std::string::npos) << name;
        EXPECT_NE(out.str().find("12.50"), std::string::npos) << name;
        EXPECT_EQ(err.str(), "") << name;
    }
}

namespace {
// Runs a shell command line; its standard output and error, then its status.
std::string shellOutput(const std::string& command) {
    std::string output;
    // The redirection belongs to the last command of the line, and $? is the status of what ran
    // last. In "cd ... && program" a failed cd therefore shows as a non-zero status.
    FILE* pipe = ::popen((command + " 2>&1; echo \"status $?\"").c_str(), "r");
    if (pipe == nullptr) {
        // Holds no status line, so it cannot be taken for a command that succeeded.
        return "popen failed";
    }
    std::array<char, 256> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
        output += buffer.data();
    }
    ::pclose(pipe);
    return output;
}
} // namespace

// A name whose bytes are not UTF-8 is opened as given, and shown escaped.
TEST(TalovueBinary, NamesThatAreNotUtf8OpenedAsGiven) {
    const SampleClass sample;
    // The byte 0xFF occurs nowhere in valid UTF-8, so a plain conversion to text and back would
    // lose this name.
    std::filesystem::rename(sample.folder.path() / "BRUNO.REP", sample.folder.path() / "\xff.REP");
    const std::string talovue = std::string(TALOVUE_BINARY);
    const std::string cd = "cd '" + sample.folder.prefix() + "' && ";
    EXPECT_EQ(shellOutput(cd + talovue + " --results GEO.QCM '\xff.REP'"),
              results("17", "4", "1", "0", "12.50") + "status 0\n");
    const std::string shown = shellOutput(cd + talovue + " --show GEO.QCM '\xff.REP'");
    // Cuts before the pupil's line, where Nom is followed by a tab, unlike Nom_Qcm and Nom_Rpp.
    // The output holds the four characters \xFF in place of the single byte.
    EXPECT_EQ(shown.substr(0, shown.find("Nom\t")), "Nom_Qcm\tGEO.QCM\nNom_Rpp\t\\xFF.REP\n");
    EXPECT_EQ(shellOutput(cd + talovue + " --results GEO.QCM 'MISSING\xfe.REP'"),
              "Erreur: Impossible d'ouvrir le fichier\nstatus 1\n");

    // Bytes must survive the way into a Qt string and back, or the program would open another
    // name. The rows include a lead byte 0xC3 without its continuation, an encoded surrogate and a
    // character outside the basic plane.
    for (const std::string bytes : {"\xff.REP", "GÉO \xc3\x28 \xed\xa0\x80.QCM", "日😀", ""}) {
        EXPECT_EQ(argumentBytes(argumentFromBytes(bytes)), bytes);
    }
    EXPECT_EQ(argumentFromBytes("GÉO"), QStringLiteral("GÉO"));
}

// The class printed by the program itself: one PDF per report, numbered in
// the folder's order as the trace lists the jobs, and the whole class as one
// PDF holding every report's pages.
TEST(TalovueBinary, ClassToPdfFilesAndToOnePdfFollowTheTrace) {
    if (shellOutput("command -v pdfinfo").find("status 0") == std::string::npos) {
        GTEST_SKIP() << "poppler-utils missing";
    }
    const SampleClass sample;
    const TempFolder out;
    const std::string talovue =
        std::string(TALOVUE_BINARY) + " --print-all '" + sample.qcm() + "' --printer ";
    const std::string trace = out.prefix() + "trace.txt";
    // The prefix of the printer name chooses the output: a trace of the drawing, a folder of PDF
    // files, or one PDF. The status line is the whole expected text, so a successful run prints
    // nothing.
    ASSERT_EQ(shellOutput(talovue + "'trace:" + trace + "'"), "status 0\n");
    ASSERT_EQ(shellOutput(talovue + "'pdf:" + out.prefix() + "rapports'"), "status 0\n");
    ASSERT_EQ(shellOutput(talovue + "'pdffile:" + out.prefix() + "classe.pdf'"), "status 0\n");

    std::vector<std::string> titles;
    int pages = 0;
    std::ifstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("title ", 0) == 0) {
            titles.push_back(line.substr(6));
            // The title opens a report's first page and each newpage adds one, so a report with
            // one newpage counts as 2.
            ++pages;
        } else if (line == "newpage") {
            ++pages;
        }
    }
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(out.path() / "rapports")) {
        files.push_back(entry.path().filename().string());
    }
    // A directory iterator promises no order. With numbers padded to four digits, order by name is
    // the order of the jobs.
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), titles.size());
    ASSERT_GE(files.size(), 2u);
    // Indexes start at 0: i = 8 expects 0009 and i = 9 expects 0010. The padding holds for up to
    // 99 reports.
    for (std::size_t i = 0; i < files.size(); ++i) {
        // "0001-Ines Moreau.pdf": the number, then the title without its accents.
        EXPECT_EQ(files[i].substr(0, 5), (i < 9 ? "000" : "00") + std::to_string(i + 1) + "-");
        EXPECT_EQ(files[i][5], titles[i][0]) << files[i] << " " << titles[i];
    }
    const std::string info = shellOutput("pdfinfo '" + out.prefix() + "classe.pdf'");
    const auto at = info.find("Pages:");
    ASSERT_NE(at, std::string::npos) << info;
    // Skips the six characters of "Pages:"; stoi passes over the blanks before the number.
    EXPECT_EQ(std::stoi(info.substr(at + 6)), pages) << info;
}

// --report-scale-mark: every report of the class ends with the scale's mark,
// the one the results dialog shows; without it the reports end at their own
// mark, drawn call for call the same.
TEST(PrintAllCommand, TheScaleMarkLineFollowsTheChoice) {
    const SampleClass sample;
    // Printer 0 records the class without the choice and printer 1 with it, so the two lists of
    // calls can be compared.
    std::array<RecordingPrinter, 2> printers;
    for (int chosen = 0; chosen < 2; ++chosen) {
        std::ostringstream err;
        StreamBoxes boxes(err);
        HostFileSystem files;
        const ReviewContext context{boxes, files, "talovue"};
        ASSERT_EQ(runPrintAll(sample.qcm(), context, printers[chosen], err, false, chosen == 1), 0)
            << err.str();
    }
    std::vector<std::string> without, with;
    for (const auto& call : printers[0].calls) {
        without.push_back(call);
    }
    for (const auto& call : printers[1].calls) {
        // Leaves out the calls that hold the label. What remains must equal the plain run, so
        // another call added or lost fails the test.
        if (call.find("Note du barème : ") == std::string::npos) {
            with.push_back(call);
        }
    }
    EXPECT_EQ(with, without); // the choice adds its line and nothing else
    const std::string label = "Note du barème : ";
    std::vector<std::string> marks;
    for (const auto& text : printers[1].texts()) {
        if (text.starts_with(label)) {
            marks.push_back(text.substr(label.size()));
        }
    }
    // ALICE, BRUNO, CHLOE, DAVID, FELIX, GAELLE, HUGO, INES in the folder's
    // order (EMMA's sheet is another questionnaire's).
    std::sort(marks.begin(), marks.end());
    // Marks are compared as texts. The blank in front of a mark below 10 sorts before the digits,
    // so text order is also the order of the values.
    EXPECT_EQ(marks, (std::vector<std::string>{" 0.00", " 3.00", " 7.50", "12.50", "14.00", "14.50",
                                               "16.00", "18.00"}));
}
