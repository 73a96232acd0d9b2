// The import and export commands in-process, the real taloedit binary, and a
// questionnaire made by it marked by the real talovue.
#include "bank_commands.h"
#include "command_line.h"
#include "questionnaire_document.h"
#include "sample_class.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <sys/wait.h>

using namespace talora;
using namespace talora::editor;
using namespace talora::testing;

namespace {

// Keeps the two streams apart, so a test can compare the messages alone or demand that nothing at
// all was said on err.
struct CommandRun {
    int status;
    std::string out, err;
};

// The tests fill the arguments by position: bank to read, questionnaire to write, format, scale,
// split. With an empty format the command settles it itself: geo.gift is read as GIFT and
// banque.txt as Aiken.
CommandRun import(const ImportArguments& a) {
    std::ostringstream out, err;
    const int status = runImport(a, out, err);
    return {status, out.str(), err.str()};
}

// The positions here are questionnaire, format, output. With an empty output the exported text
// arrives in out, as the Aiken test relies on; with a path it goes to that file.
CommandRun exportTo(const ExportArguments& a) {
    std::ostringstream out, err;
    const int status = runExport(a, out, err);
    return {status, out.str(), err.str()};
}

// Output and status of a shell command.
std::string shell(const std::string& command) {
    std::string output;
    // The added redirection applies to the last command of the line, so its messages join the
    // output, and the echo then gives that command's status. When the line itself ends in "echo
    // $?", the program's status is the bare number and "status 0" is that of the echo.
    FILE* pipe = ::popen((command + " 2>&1; echo \"status $?\"").c_str(), "r");
    std::array<char, 512> buffer{};
    // fgets returns at most 511 characters at a time, so a longer line arrives in pieces that are
    // simply joined. If popen failed, the loop is skipped and the result is an empty string.
    while (pipe && std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
        output += buffer.data();
    }
    if (pipe) {
        ::pclose(pipe);
    }
    return output;
}

const char* const Bank = "// Géographie\n"
                         "::Q1:: Capitale de la France ? {~Lyon =Paris#Bien ~Marseille}\n\n"
                         "::Q2:: Fleuves de France ? {~%50%la Loire ~%50%la Seine ~le Danube}\n\n"
                         "::Q3:: Nom de la capitale ? {=Paris}\n";

} // namespace

TEST(ImportCommand, WritesTheQuestionnaireAndItsScaleAndListsWhatIsLeftOut) {
    TempFolder folder;
    const std::string bank = folder.write("geo.gift", std::string(Bank));
    const std::string qcm = folder.prefix() + "GEO.QCM";
    // The four coefficients stand in the order right, forgotten, wrong, help, which is also their
    // order in the .BAR line.
    const CommandRun r = import({bank, qcm, "", "1,-0.5,-1,-0.5"});
    EXPECT_EQ(r.status, exitstatus::Partial);
    // The whole text is compared, so the order counts too: remarks and omissions by line number,
    // then the total.
    EXPECT_EQ(r.err, "taloedit : ligne 2 : rétroaction de la réponse 2 abandonnée (remarque).\n"
                     "taloedit : ligne 6 : question laissée de côté, question à réponse courte, "
                     "pas à choix multiple.\n"
                     "taloedit : 2 questions importées dans " +
                         qcm + ", 1 laissée de côté.\n");
    // The scale file takes the questionnaire's name with .BAR in place of .QCM. The commas of the
    // argument become &, ~ and #, and the line ends in CR LF.
    EXPECT_EQ(readText(folder.path() / "GEO.BAR"), "1&-0.5~-1#-0.5\r\n");
    const auto opened = openQuestionnaire(qcm);
    ASSERT_TRUE(opened.questionnaire);
    ASSERT_EQ(opened.questionnaire->questions.size(), 2u);
    // This is la Seine. A questionnaire has no partial weights, so an answer worth 50% becomes a
    // correct proposal like any other.
    EXPECT_TRUE(opened.questionnaire->questions[1].proposals[1].correct);
}

TEST(ImportCommand, NothingImportableWritesNothing) {
    TempFolder folder;
    const std::string bank = folder.write("rien.gift", std::string("Essai {}\n"));
    // A scale is given on purpose: its file must be missing afterwards as well, which shows that
    // it is not written ahead of a questionnaire that never comes.
    const CommandRun r = import({bank, folder.prefix() + "RIEN.QCM", "", "1,0,-1,0"});
    EXPECT_EQ(r.status, exitstatus::Failed);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "RIEN.QCM"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "RIEN.BAR"));
    EXPECT_NE(r.err.find("aucun fichier n'est écrit"), std::string::npos);
}

TEST(ImportCommand, CleanImportIsStatusZeroAndSaysWindows1252) {
    TempFolder folder;
    // In UTF-8 the byte E9 would open a sequence of three bytes, and the space after it cannot
    // continue one. The file is therefore not valid UTF-8, and that is what sends the import to
    // Windows-1252.
    const std::string bank =
        folder.write("banque.txt", std::string("Caf\xE9 ?\nA. oui\nB. non\nANSWER: A\n"));
    const CommandRun r = import({bank, folder.prefix() + "CAFE.QCM", "", ""});
    EXPECT_EQ(r.status, exitstatus::Ok);
    EXPECT_NE(r.err.find("n'est pas en UTF-8 : il est lu en Windows-1252"), std::string::npos);
    // Without a scale argument no .BAR file is made, not even one with default coefficients.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "CAFE.BAR"));
    // The questionnaire holds its texts in Windows-1252, so the accented letter is still the
    // single byte E9 after the import.
    EXPECT_EQ(openQuestionnaire(folder.prefix() + "CAFE.QCM").questionnaire->questions[0].text,
              "Caf\xE9 ?");
}

TEST(ExportCommand, AikenLeavesOutSeveralKeysAndExitsOne) {
    TempFolder folder;
    samples::writeSampleClass(folder.path());
    const CommandRun r = exportTo({folder.prefix() + "GEO.QCM", "aiken", ""});
    EXPECT_EQ(r.status, exitstatus::Partial);
    EXPECT_NE(r.out.find("Quelle est la capitale de la France ?\nA. Lyon\nB. Paris\nC. "
                         "Marseille\nD. Lille\nANSWER: B\n"),
              std::string::npos);
    // Aiken has one ANSWER letter per question, so a question with three correct proposals cannot
    // be written in it. It is reported and the others are still exported, hence the status
    // Partial.
    EXPECT_NE(r.err.find("question 2 laissée de côté : 3 propositions correctes"),
              std::string::npos);
    // The same questionnaire in GIFT loses nothing, as that format can mark several right answers:
    // status Ok and not a word on err.
    const CommandRun gift =
        exportTo({folder.prefix() + "GEO.QCM", "gift", folder.prefix() + "x.gift"});
    EXPECT_EQ(gift.status, exitstatus::Ok);
    EXPECT_EQ(gift.err, "");
    EXPECT_NE(readText(folder.path() / "x.gift").find("=Paris"), std::string::npos);
}

TEST(ExportCommand, NeverWritesOverItsOwnInput) {
    TempFolder folder;
    samples::writeSampleClass(folder.path());
    const std::string qcm = folder.prefix() + "GEO.QCM";
    const std::string before = readText(qcm);
    // The output is the input spelled another way, with "./" in it. Comparing the two names as
    // text would not notice that they are one file.
    EXPECT_EQ(exportTo({qcm, "gift", folder.prefix() + "./GEO.QCM"}).status,
              exitstatus::UsageError);
    EXPECT_EQ(import({qcm, qcm, "gift", ""}).status, exitstatus::UsageError);
    EXPECT_EQ(readText(qcm), before);
}

TEST(CommandLine, BadArgumentsAreRefused) {
    // The parser expects the program's name as the first element, as in a real argument list, so
    // it is put in front here and the cases list only what the user types.
    const auto parse = [](QStringList a) {
        a.prepend(QStringLiteral("taloedit"));
        return parseTaloeditOptions(a);
    };
    using Mode = TaloeditOptions::Mode;
    // The refusals in turn: an import without an output, an export without a format, an unknown
    // format, two files for one window, and import and export together.
    EXPECT_EQ(parse({"--import", "a.gift"}).mode, Mode::Error);
    EXPECT_EQ(parse({"--export", "A.QCM"}).mode, Mode::Error);
    EXPECT_EQ(parse({"--export", "A.QCM", "--format", "qti"}).mode, Mode::Error);
    EXPECT_EQ(parse({"A.QCM", "B.QCM"}).mode, Mode::Error);
    EXPECT_EQ(parse({"--import", "a", "--export", "b", "--output", "c"}).mode, Mode::Error);
    const auto window = parse({"A.QCM"});
    EXPECT_EQ(window.mode, Mode::Window);
    EXPECT_EQ(window.file, "A.QCM");
    const auto imp = parse({"--import", "a.xml", "--output", "B.QCM", "--format", "moodle-xml",
                            "--scale", "2,0,-1,0"});
    EXPECT_EQ(imp.mode, Mode::Import);
    // The parser hands the scale on as typed; the coefficients are not turned into numbers at this
    // stage.
    EXPECT_EQ(imp.scale, "2,0,-1,0");
    EXPECT_FALSE(imp.split);
    EXPECT_TRUE(parse({"--import", "a.gift", "--output", "B.QCM", "--split"}).split);
    // Splitting has a meaning for an import alone, so the option is an error with an export and
    // with the window.
    EXPECT_EQ(parse({"--export", "A.QCM", "--format", "gift", "--split"}).mode, Mode::Error);
    EXPECT_EQ(parse({"A.QCM", "--split"}).mode, Mode::Error);
}

TEST(ImportCommand, SplitWritesEveryQuestionInQuestionnairesOfTwenty) {
    TempFolder folder;
    std::string text;
    for (int i = 1; i <= 45; ++i) {
        text += "Q" + std::to_string(i) + " ? {=oui ~non}\n\n";
    }
    const std::string bank = folder.write("grande.gift", text);
    const std::string qcm = folder.prefix() + "SVT.QCM";
    // Without --split: the first 20, the rest listed, and how to keep them.
    const CommandRun first = import({bank, qcm, "", "", false});
    EXPECT_EQ(first.status, exitstatus::Partial);
    EXPECT_NE(first.err.find("taloedit : lignes 41 à 89 : 25 questions laissées de côté, "
                             "au-delà de la 20e question importable.\n"),
              std::string::npos);
    // The questions past the twentieth are told as one range, so none of them may also have a
    // message of its own.
    EXPECT_EQ(first.err.find("ligne 41 :"), std::string::npos);
    EXPECT_NE(first.err.find("--split écrit les questions au-delà de la 20e"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "SVT-2.QCM"));
    // The second run writes to the same name, so it also replaces the SVT.QCM that the first one
    // left there.
    const CommandRun r = import({bank, qcm, "", "1,0,-1,0", true});
    EXPECT_EQ(r.status, exitstatus::Ok) << r.err;
    const std::pair<const char*, std::size_t> parts[] = {
        {"SVT.QCM", 20}, {"SVT-2.QCM", 20}, {"SVT-3.QCM", 5}};
    // Number of the first question expected in the next part: 1, then 21, then 41. A question lost
    // or repeated at a boundary would shift it.
    std::size_t next = 1;
    for (const auto& [name, count] : parts) {
        const auto opened = openQuestionnaire(folder.prefix() + name);
        ASSERT_TRUE(opened.questionnaire) << name;
        ASSERT_EQ(opened.questionnaire->questions.size(), count);
        EXPECT_EQ(opened.questionnaire->questions.front().text, "Q" + std::to_string(next) + " ?");
        next += count;
        // The last four characters, ".QCM", give way to ".BAR". Each part needs a scale file of
        // its own because the scale is looked for under the questionnaire's name.
        EXPECT_EQ(readText(folder.path() / (std::string(name, std::strlen(name) - 4) + ".BAR")),
                  "1&0~-1#0\r\n");
    }
    EXPECT_NE(r.err.find("taloedit : 5 questions dans " + folder.prefix() + "SVT-3.QCM.\n"),
              std::string::npos);
    EXPECT_NE(r.err.find("45 questions importées en 3 questionnaires."), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "SVT-4.QCM"));
}

// Lines of a command's messages.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops the line end and gives no empty last line after the final newline, so the size
    // is the number of messages.
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(ImportCommand, ManyFaultsAreSaidTwentyThenInOneLine) {
    TempFolder folder;
    // 25 questions left out (an empty answer set is an essay), each on two
    // lines, then 25 good ones.
    std::string text;
    for (int i = 1; i <= 25; ++i) {
        text += "Essai " + std::to_string(i) + " ? {}\n\n";
    }
    for (int i = 1; i <= 25; ++i) {
        text += "Q" + std::to_string(i) + " ? {=oui ~non}\n\n";
    }
    const std::string bank = folder.write("fautes.gift", text);
    const std::string qcm = folder.prefix() + "SVT.QCM";
    const auto reason = [](int line) {
        return "taloedit : ligne " + std::to_string(line) +
               " : question laissée de côté, question à texte libre (essai), pas à choix "
               "multiple.";
    };
    const CommandRun r = import({bank, qcm, "", "", false});
    EXPECT_EQ(r.status, exitstatus::Partial);
    const auto lines = linesOf(r.err);
    ASSERT_GE(lines.size(), 22u) << r.err;
    for (int k = 0; k < 20; ++k) {
        EXPECT_EQ(lines[static_cast<std::size_t>(k)], reason(2 * k + 1));
    }
    EXPECT_EQ(lines[20], "taloedit : … et 5 autres questions, lignes 41 à 49, non détaillées ici "
                         ": 5 laissées de côté.");
    // This is a separate count: the limit of twenty applies to the good questions, and the 25
    // essays before them use up none of it.
    EXPECT_EQ(lines[21], "taloedit : lignes 91 à 99 : 5 questions laissées de côté, au-delà de "
                         "la 20e question importable.");
    EXPECT_EQ(r.err.find("ligne 41 : question"), std::string::npos);
    // --split writes every good question and says every fault.
    const CommandRun split = import({bank, qcm, "", "", true});
    const auto all = linesOf(split.err);
    ASSERT_GE(all.size(), 25u) << split.err;
    for (int k = 0; k < 25; ++k) {
        EXPECT_EQ(all[static_cast<std::size_t>(k)], reason(2 * k + 1));
    }
    // The singular is searched for because it is also the start of the plural, so either form of
    // the summary line would be found.
    EXPECT_EQ(split.err.find("non détaillée"), std::string::npos);
    EXPECT_NE(split.err.find("25 questions importées en 2 questionnaires, 25 laissées de côté."),
              std::string::npos);
    const auto second = openQuestionnaire(folder.prefix() + "SVT-2.QCM");
    ASSERT_TRUE(second.questionnaire);
    EXPECT_EQ(second.questionnaire->questions.size(), 5u);
    EXPECT_EQ(second.questionnaire->questions.back().text, "Q25 ?");
}

TEST(ImportCommand, SplitPartNames) {
    const std::pair<std::string, std::string> cases[] = {{"/a/GEO.QCM", "/a/GEO-2.QCM"},
                                                         {"/a.b/GEO", "/a.b/GEO-2"},
                                                         {"geo.qcm", "geo-2.qcm"},
                                                         {"/x/ÉTÉ.QCM", "/x/ÉTÉ-2.QCM"}};
    for (const auto& [name, second] : cases) {
        // The first part keeps the name asked for; the number comes in from the second on. It goes
        // before the extension of the file name itself: the dot in the folder "/a.b" is not taken
        // for one, and the case of the extension is kept.
        EXPECT_EQ(splitPartName(name, 1), name);
        EXPECT_EQ(splitPartName(name, 2), second);
    }
    EXPECT_EQ(splitPartName("/a/GEO.QCM", 12), "/a/GEO-12.QCM");
}

// A questionnaire made by TALOEDIT, answered on sheets, marked by TALOVUE.
TEST(TaloeditBinary, QuestionnaireMadeHereIsMarkedByTalovue) {
    TempFolder folder;
    const std::string bank = folder.write("geo.gift", std::string(Bank));
    const std::string taloedit = TALOEDIT_BINARY;
    const std::string talovue = TALOVUE_BINARY;
    const std::string cd = "cd '" + folder.prefix() + "' && ";
    // The import ends with 1 because the short-answer question is left out; the two others are
    // enough for the marking that follows.
    EXPECT_EQ(shell(cd + taloedit +
                    " --import geo.gift --output GEO.QCM --scale 2,-0.5,-1,-1 "
                    ">/dev/null 2>&1; echo $?"),
              "1\nstatus 0\n");
    EXPECT_EQ(readText(folder.path() / "GEO.BAR"), "2&-0.5~-1#-1\r\n");
    // Q1: Paris (2) right. Q2: la Loire (1) right, le Danube (3) wrong, la
    // Seine forgotten. One help call.
    folder.write("ANA.REP",
                 samples::answerFile({.pupil = "Ana",
                                      .questionnaire = "GEO.QCM",
                                      .helpCalls = "1",
                                      .answers = {samples::ticks({2}), samples::ticks({1, 3})}}));
    // good 2 x 2, bad 1 x -1, forgotten 1 x -0.5, help 1 x -1: 1.5
    EXPECT_EQ(shell(cd + talovue + " --results GEO.QCM ANA.REP"),
              "B\t2\nM\t1\nO\t1\nA\t1\nL_Note\t 1.50\nstatus 0\n");
    EXPECT_EQ(shell(taloedit + " --version"), "TALOEDIT " TALORA_VERSION "\nstatus 0\n");
    // A file name with a Latin-1 byte, which is not UTF-8: opened as its
    // bytes, as talovue opens it (it used to be refused).
    std::filesystem::copy_file(folder.path() / "GEO.QCM", folder.path() / "G\xC9O.QCM");
    // The shell's printf makes the byte from its octal form, 311 for C9, so the command line
    // itself stays plain ASCII.
    EXPECT_EQ(shell(cd + taloedit + " --export $(printf 'G\\311O.QCM') --format aiken " +
                    "--output geo.txt >/dev/null 2>&1; echo $?"),
              "1\nstatus 0\n"); // 1: the several-answer questions are left out of Aiken
    EXPECT_NE(readText(folder.path() / "geo.txt").find("ANSWER: "), std::string::npos);
    // The prefix is 11 characters long. Only it is compared, which shows that the failure is told
    // as a message of the program, whatever reason follows.
    EXPECT_EQ(shell(taloedit + " --export nulle-part.QCM --format gift").substr(0, 11),
              "taloedit : ");
    EXPECT_EQ(shell(taloedit + " --bogus >/dev/null 2>&1; echo $?"), "2\nstatus 0\n");
    // No screen: a French message and status 1, not Qt's abort.
    const std::string noScreen = shell(
        "env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY=unix:/nulle/part/socket " + taloedit);
    EXPECT_NE(noScreen.find("taloedit : impossible d'ouvrir l'écran"), std::string::npos)
        << noScreen;
    // No echo was added to this command, so here the status line is that of taloedit itself.
    EXPECT_NE(noScreen.find("status 1\n"), std::string::npos) << noScreen;
}
