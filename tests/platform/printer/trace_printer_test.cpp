/*
 * Checks how makePrinter reads its spec and what the trace printer writes, using files in
 * temporary folders. Most tests get a printer from make, run setTitle, beginDoc, drawing calls and
 * endDoc on it, then read the file back with lines and compare it whole. The title goes to the
 * file as soon as it is set, so a job's lines start before its beginDoc. The rest covers refused
 * specs, calls out of order and files that cannot be written.
 */
#include "printer.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace talora {
namespace {

using testing::TempFolder;

// Splits at '\n' only and reads in binary, so a stray '\r' stays in the line and fails the
// comparison. A file that cannot be opened gives an empty list.
std::vector<std::string> lines(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

// Returns null after recording the failure, because ASSERT_* cannot be used in a function that
// returns a value. Callers therefore assert on the result before using it.
std::unique_ptr<Printer> make(const std::string& spec) {
    std::string error;
    auto printer = makePrinter(spec, &error);
    EXPECT_NE(printer, nullptr) << spec << ": " << error;
    return printer;
}

TEST(PrinterSpec, AcceptsTheThreeKindsAndRefusesTheRest) {
    TempFolder tmp;
    const std::vector<std::string> good = {"default", "pdf:" + tmp.prefix(),
                                           "trace:" + tmp.prefix() + "t",
                                           "trace:" + tmp.prefix() + "t:2550x3300"};
    for (const auto& spec : good) {
        std::string error;
        EXPECT_NE(makePrinter(spec, &error), nullptr) << spec << ": " << error;
    }
    // Keywords are case-sensitive, "default" takes no argument, and the other two kinds need a
    // path: "trace::2550x3300" has a size but an empty file name.
    for (const char* spec : {"", "Default", "default:", "pdf", "pdf:", "trace",
                             "trace:", "trace::2550x3300", "lpr:x", "PDF:/tmp"}) {
        std::string error;
        EXPECT_EQ(makePrinter(spec, &error), nullptr) << spec;
        EXPECT_FALSE(error.empty()) << spec;
    }
    // The error pointer is optional, so a refusal must not write through null.
    EXPECT_EQ(makePrinter("nothing", nullptr), nullptr);
}

// Only the text after the last colon can be a size: "a:b.txt:100x200" gives the file a:b.txt and a
// page of 100 by 200. Without a size the page is 2480 by 3508.
TEST(PrinterSpec, TracePageSizeComesFromTheLastField) {
    TempFolder tmp;
    struct Case {
        std::string spec;
        std::string file; // written by the first call, below the folder
        int width;
        int height;
    };
    const std::vector<Case> cases = {
        {"t.txt", "t.txt", 2480, 3508},
        {"t.txt:2550x3300", "t.txt", 2550, 3300},
        {"a:b.txt", "a:b.txt", 2480, 3508},
        {"a:b.txt:100x200", "a:b.txt", 100, 200},
        // Not a size: part of the file's name.
        {"d.txt:10x", "d.txt:10x", 2480, 3508},
        {"e.txt:+1x2", "e.txt:+1x2", 2480, 3508},
    };
    // The form of a size with a value no page has: refused, nothing made.
    for (const char* size : {"0x5", "5x0", "0x200", "1000001x5", "00x00"}) {
        std::string error;
        // A size out of range must not be taken for part of the name, which would make a file
        // called c.txt:0x5. 1000001 is one past the upper bound.
        EXPECT_EQ(makePrinter("trace:" + tmp.prefix() + "c.txt:" + size, &error), nullptr) << size;
        EXPECT_EQ(error, "Taille de page incorrecte : « " + std::string(size) +
                             " » (largeur x hauteur en points, de 1 à 1000000, par exemple "
                             "2480x3508).");
    }
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
    for (const auto& c : cases) {
        auto printer = make("trace:" + tmp.prefix() + c.spec);
        ASSERT_NE(printer, nullptr);
        EXPECT_EQ(printer->pageWidth(), c.width) << c.spec;
        EXPECT_EQ(printer->pageHeight(), c.height) << c.spec;
        // Setting the title is enough to create the file, with no job begun; its name then shows
        // where the spec was split.
        printer->setTitle("x");
        EXPECT_TRUE(std::filesystem::exists(tmp.path() / c.file)) << c.spec;
    }
}

TEST(TracePrinter, WritesOneLinePerCall) {
    TempFolder tmp;
    const auto file = tmp.path() / "trace.txt";
    auto printer = make("trace:" + file.string() + ":2550x3300");
    ASSERT_NE(printer, nullptr);

    // The literal is cut after \xE9 because the "b" that follows is a hex digit and would be read
    // as part of the escape.
    printer->setTitle("El\xE8ve D\xE9"
                      "but");
    ASSERT_TRUE(printer->beginDoc());
    EXPECT_TRUE(printer->printing());
    EXPECT_TRUE(printer->setFontName("Arial"));
    EXPECT_TRUE(printer->setFontSize(14));
    // The right edge is 2550 - 80 = 2470, the value expected in the "rect" line. Asking for the
    // page size writes no line of its own.
    EXPECT_TRUE(printer->rectangle(60, 85, printer->pageWidth() - 80, 420));
    // Bytes 0x80 and 0x9C are the euro sign and "œ" in Windows-1252 but control codes in Latin-1,
    // so this tells the two conversions apart. The file itself is UTF-8.
    EXPECT_TRUE(printer->textOut(70, 100, "\xAB El\xE8ve \xBB \xAE \x80 \x9C"));
    EXPECT_EQ(printer->pageHeight(), 3300);
    EXPECT_TRUE(printer->newPage());
    // An empty text still gets its line, ending in the separating blank.
    EXPECT_TRUE(printer->textOut(70, 150, ""));
    EXPECT_TRUE(printer->textOut(-5, 0, "  two  blanks"));
    EXPECT_TRUE(printer->moveTo(70, 475));
    EXPECT_TRUE(printer->lineTo(2480, 475));
    EXPECT_TRUE(printer->endDoc());
    EXPECT_FALSE(printer->printing());

    const std::vector<std::string> expected = {
        "title Elève Début",
        "begin",
        "fontname Arial",
        "fontsize 14",
        "rect 60 85 2470 420",
        "text 70 100 « Elève » ® € œ",
        "newpage",
        "text 70 150 ",
        "text -5 0   two  blanks",
        "moveto 70 475",
        "lineto 2480 475",
        "end",
    };
    EXPECT_EQ(lines(file), expected);
}

TEST(TracePrinter, AppendsJobAfterJobAndKeepsEachTextOnItsLine) {
    TempFolder tmp;
    const auto file = tmp.write("trace.txt", "earlier line\n");
    auto printer = make("trace:" + file);
    ASSERT_NE(printer, nullptr);
    for (const char* title : {"un", "deux"}) {
        printer->setTitle(title);
        ASSERT_TRUE(printer->beginDoc());
        // Each CR and each LF becomes one blank, so "\r\n" gives two: "a b c  d".
        EXPECT_TRUE(printer->textOut(1, 2, "a\rb\nc\r\nd"));
        ASSERT_TRUE(printer->endDoc());
    }
    const std::vector<std::string> expected = {
        "earlier line", "title un",          "begin", "text 1 2 a b c  d", "end", "title deux",
        "begin",        "text 1 2 a b c  d", "end"};
    EXPECT_EQ(lines(file), expected);
}

TEST(TracePrinter, RefusesDrawingOutsideAJobAndASecondBegin) {
    TempFolder tmp;
    const auto file = tmp.path() / "trace.txt";
    auto printer = make("trace:" + file.string());
    ASSERT_NE(printer, nullptr);
    EXPECT_FALSE(printer->rectangle(1, 2, 3, 4));
    EXPECT_FALSE(printer->textOut(1, 2, "x"));
    EXPECT_FALSE(printer->newPage());
    EXPECT_FALSE(printer->moveTo(1, 2));
    EXPECT_FALSE(printer->lineTo(1, 2));
    EXPECT_FALSE(printer->endDoc());
    EXPECT_FALSE(printer->lastError().empty());
    EXPECT_FALSE(std::filesystem::exists(file));

    ASSERT_TRUE(printer->beginDoc());
    // The refused second begin leaves the running job open and adds no second "begin" line.
    EXPECT_FALSE(printer->beginDoc());
    EXPECT_TRUE(printer->printing());
    EXPECT_FALSE(printer->setFontSize(0));
    EXPECT_FALSE(printer->setFontSize(-10));
    EXPECT_TRUE(printer->endDoc());
    EXPECT_EQ(lines(file), (std::vector<std::string>{"begin", "end"}));
}

TEST(TracePrinter, FileThatCannotBeWrittenFailsTheJob) {
    TempFolder tmp;
    // A missing folder, a folder in place of a file, and a device that opens but refuses every
    // write for lack of space. All three pass makePrinter; the failure shows at beginDoc.
    const std::vector<std::string> paths = {tmp.prefix() + "missing/trace.txt", tmp.prefix(),
                                            "/dev/full"};
    for (const auto& path : paths) {
        auto printer = make("trace:" + path);
        ASSERT_NE(printer, nullptr);
        printer->setTitle("x");
        EXPECT_FALSE(printer->beginDoc()) << path;
        EXPECT_FALSE(printer->printing()) << path;
        EXPECT_NE(printer->lastError().find("trace"), std::string::npos) << printer->lastError();
    }
}

TEST(TracePrinter, TitleThatCouldNotBeWrittenStopsItsJob) {
    TempFolder tmp;
    const auto folder = tmp.path() / "out";
    const auto file = folder / "trace.txt";
    auto printer = make("trace:" + file.string());
    ASSERT_NE(printer, nullptr);
    printer->setTitle("lost");
    // The file can be written from here on, yet beginDoc must still fail, or the job would run
    // without its title. Setting a title again clears the failure.
    std::filesystem::create_directory(folder);
    EXPECT_FALSE(printer->beginDoc());
    printer->setTitle("found");
    EXPECT_TRUE(printer->beginDoc());
    EXPECT_TRUE(printer->endDoc());
    EXPECT_EQ(lines(file), (std::vector<std::string>{"title found", "begin", "end"}));
}

// The file stays open for the job: a write refused in the middle (here a
// file-size limit reached) fails that call and the ones after it, and the job
// still ends; the next job writes again.
TEST(TracePrinter, WriteRefusedInTheMiddleFailsTheOperationAndTheJobStillEnds) {
    TempFolder tmp;
    const auto file = tmp.path() / "trace.txt";
    auto printer = make("trace:" + file.string());
    ASSERT_NE(printer, nullptr);
    ASSERT_TRUE(printer->beginDoc());
    EXPECT_TRUE(printer->textOut(1, 1, "ok"));
    // By default SIGXFSZ kills the process; when it is ignored, the write past the limit returns
    // an error instead.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limit = saved;
    // The limit is the present size, "begin" and "text 1 1 ok" with their newlines, 6 + 12 = 18
    // bytes, so not one more byte fits. Only the soft limit is lowered, which lets it be raised
    // again afterwards.
    limit.rlim_cur = static_cast<rlim_t>(std::filesystem::file_size(file));
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    // Results are kept and checked only after the limit is restored, since it holds for the whole
    // process, including a test report sent to a file.
    const bool lost = printer->textOut(1, 51, "lost");
    const bool page = printer->newPage();
    const bool ended = printer->endDoc();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(lost);
    EXPECT_FALSE(page);
    EXPECT_FALSE(ended);
    EXPECT_FALSE(printer->printing());
    EXPECT_EQ(lines(file), (std::vector<std::string>{"begin", "text 1 1 ok"}));
    printer->setTitle("next");
    EXPECT_TRUE(printer->beginDoc());
    EXPECT_TRUE(printer->endDoc());
    EXPECT_EQ(lines(file).back(), "end");
}

} // namespace
} // namespace talora
