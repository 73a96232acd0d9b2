// A teacher's whole paper loop through the real talovue program: the sheets
// printed to PDF for the class list, rasterized, marked and degraded like a
// copier's and a phone's pages, read into answer files, then marked, printed
// and exported like any other class.
#include "paper_fixture.h"
#include "scan_pages.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <array>
#include <cstdio>
#include <filesystem>

using namespace talora;
using namespace talora::testing;

namespace {

// Runs a command line and returns its output, with error output merged in and a last line such as
// "status 0" for the exit code. Callers can so check text and status in one string.
std::string shell(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen((command + " 2>&1; echo \"status $?\"").c_str(), "r");
    if (pipe == nullptr) {
        return "no shell";
    }
    std::array<char, 512> buffer{};
    // Reads until the end of the output, in pieces of at most 511 characters, so the command can
    // finish writing before the pipe is closed.
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
        output += buffer.data();
    }
    ::pclose(pipe);
    return output;
}

} // namespace

// The steps build on each other through files in one folder: the PDF feeds the scans, the scans
// give the answer files, and the marking commands read those. Their order cannot be changed.
TEST(PaperLoop, SheetsScansAnswerFilesMarksReportsWorkbook) {
    const TempFolder folder;
    folder.write("PAPIER.QCM", samples::questionnaireFile(paperQuestions()));
    folder.write("PAPIER.BAR", "1&-0.5~-1#-0.5\r\n");
    folder.write("CLASSE.TXT", "Zoé Martin\nLéo\nInès\n");
    // The cd lets every command use bare file names, and lets the outputs land in the temporary
    // folder.
    const std::string talovue = "cd '" + folder.prefix() + "' && " TALOVUE_BINARY;
    ASSERT_EQ(shell(talovue + " --answer-sheets PAPIER.QCM --output feuilles.pdf"),
              "feuilles.pdf : 3 feuilles réponses.\nstatus 0\n");
    ASSERT_EQ(shell(talovue + " --question-paper PAPIER.QCM --output sujet.pdf"), "status 0\n");

    auto opened = scanning::ScanFile::open(folder.prefix() + "feuilles.pdf", 150);
    const auto& file = std::get<std::unique_ptr<scanning::ScanFile>>(opened);
    ASSERT_EQ(file->pageCount(), 3);
    // The layout comes from the same questions as PAPIER.QCM, so its boxes should fall where the
    // printed sheets have them.
    const auto layout = scanning::sheetLayout(recordsOf(paperQuestions()), scanning::Paper::A4);
    // Zoé ticks every right answer but bleu (question 3's 1, 3 and 4 would
    // make a CR of the answers byte); Léo the wrong ones of the first two
    // questions; Inès cancels a tick and leaves a doubtful box.
    const std::vector<std::vector<MarkedBox>> marks = {
        {{1, Mark::Cross},
         {5, Mark::Cross},
         {7, Mark::Cross},
         {10, Mark::Cross},
         {15, Mark::Cross},
         {17, Mark::Cross},
         {18, Mark::Cross},
         {20, Mark::Cross},
         {22, Mark::Cross},
         {24, Mark::Cross}},
        {{0, Mark::Tick}, {4, Mark::Tick}},
        {{1, Mark::Fill}, {2, Mark::Cross}, {3, Mark::ThreeQuarters}},
    };
    std::vector<std::string> scans;
    for (int p = 0; p < 3; ++p) {
        cv::Mat page = file->page(p).gray;
        // The marks are drawn at 150 dpi, the resolution the page was opened with; another value
        // would put them beside the boxes. They come before the damage so that they are distorted
        // with the page.
        drawMarks(page, layout, 150, marks[static_cast<std::size_t>(p)]);
        const Damage damage =
            p == 0   ? Damage{.rotation = 2.5, .noise = 6, .oneBit = true}
            : p == 1 ? Damage{.rotation = -4, .perspective = 0.04, .shadow = 0.3, .jpegQuality = 40}
                     : Damage{.upsideDown = true};
        std::vector<std::uint8_t> bytes;
        cv::imencode(p == 1 ? ".jpg" : ".png", damaged(page, damage), bytes);
        scans.push_back("scan" + std::to_string(p) + (p == 1 ? ".jpg" : ".png"));
        // The string is built from the byte range, since image data can contain zero bytes.
        folder.write(scans.back(), std::string(bytes.begin(), bytes.end()));
    }
    const std::string read =
        talovue + " --read-scans PAPIER.QCM " + scans[0] + " " + scans[1] + " " + scans[2];
    // No decision on doubtful boxes is given, so Inès's box 3, proposal 4 of question 1, holds
    // back her sheet and makes the status 1. The two other sheets must be written all the same.
    const std::string asked = shell(read);
    EXPECT_NE(asked.find("Feuille 3 (Inès) : question 1, proposition 4 : incertaine"),
              std::string::npos)
        << asked;
    EXPECT_NE(asked.find("Feuille 3 (Inès) (« scan2.png ») n'est pas écrite"), std::string::npos)
        << asked;
    // "status 1" and its newline make 9 characters.
    EXPECT_EQ(asked.substr(asked.size() - 9), "status 1\n");
    EXPECT_NE(asked.find("Feuille 1 (Zoé Martin) : ZOEMARTIN.REP\n"), std::string::npos) << asked;
    EXPECT_NE(asked.find("Feuille 2 (Léo) : LEO.REP\n"), std::string::npos) << asked;
    // The teacher decides Inès's doubtful box as not ticked.
    const std::string decided =
        shell(talovue + " --read-scans PAPIER.QCM " + scans[2] + " --uncertain empty");
    EXPECT_NE(decided.find("Feuille 3 (Inès) : INES.REP\n"), std::string::npos) << decided;
    EXPECT_EQ(decided.substr(decided.size() - 9), "status 0\n");

    const std::string summary = shell(talovue + " --summary PAPIER.QCM --format csv");
    EXPECT_NE(summary.find("Zoé Martin"), std::string::npos) << summary;
    EXPECT_NE(summary.find("Inès"), std::string::npos) << summary;
    EXPECT_EQ(summary.substr(summary.size() - 9), "status 0\n") << summary;
    const std::string zoe = shell(talovue + " --results PAPIER.QCM ZOEMARTIN.REP");
    // The questions have 11 right proposals in all. Zoé ticked 10 of them, no wrong one, and left
    // out bleu: 10, 0 and 1.
    EXPECT_EQ(zoe.substr(0, zoe.find("\nA\t")), "B\t10\nM\t0\nO\t1") << zoe;
    const std::string ines = shell(talovue + " --results PAPIER.QCM INES.REP");
    // Inès's filled box 1 counts as cancelled, the cross on box 2 is wrong and box 3 was decided
    // empty. That leaves 0 right, 1 wrong and all 11 right proposals missed.
    EXPECT_EQ(ines.substr(0, ines.find("\nA\t")), "B\t0\nM\t1\nO\t11") << ines;
    EXPECT_EQ(shell(talovue + " --print-all PAPIER.QCM --printer pdffile:corrections.pdf"),
              "status 0\n");
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "corrections.pdf"));
    EXPECT_EQ(shell(talovue + " --export PAPIER.QCM --output classe.xlsx"), "status 0\n");
}
