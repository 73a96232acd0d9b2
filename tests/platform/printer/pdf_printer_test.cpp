/*
 * Prints small jobs into temporary folders through the printers that makePrinter returns, then
 * inspects what was left there. A name starting with "pdf:" gives one numbered PDF per job,
 * "pdffile:" gathers all jobs of a run in one PDF, and "default" asks for the system's printer. A
 * job goes from an optional setTitle through beginDoc, drawing and newPage to endDoc, and a
 * "pdffile:" run also needs endRun before its file appears. Page counts, texts and fonts are read
 * back with the poppler tools through a shell, and a page rendered at 300 dpi lets positions be
 * measured in the printer's own dots. Without those tools the checks that need them are skipped.
 */
#include "pdf_printer.h"
#include "printer.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace talora {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using namespace std::string_literals;

// Standard output of a shell command, nullopt when it failed.
std::optional<std::string> run(const std::string& command) {
    // The deleter closes the pipe if an exception leaves the function early.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) {
        return std::nullopt;
    }
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) {
        out.append(buffer, n);
    }
    // release() takes the pipe away from the pointer first, otherwise it would be closed twice. A
    // nonzero status throws away the output already read.
    if (pclose(pipe.release()) != 0) {
        return std::nullopt;
    }
    return out;
}

// Wraps a path in single quotes for the shell. A quote inside closes the string, adds an escaped
// quote and opens it again: a'b becomes 'a'\''b'.
std::string quoted(const fs::path& path) {
    std::string out = "'";
    for (char c : path.string()) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

bool havePoppler() {
    // Only the exit status counts: the output is thrown away, and the empty string that run
    // returns on success is still a value.
    return run("command -v pdfinfo pdftoppm pdftotext >/dev/null").has_value();
}

// "Key: value" of pdfinfo.
std::string pdfInfo(const fs::path& pdf, const std::string& key) {
    const auto out = run("pdfinfo " + quoted(pdf) + " 2>/dev/null");
    if (!out) {
        // Failures come back as readable text, so a failed comparison shows what went wrong.
        return "(not a PDF)";
    }
    // With multiline, ^ and $ match at every line of the output. The key goes into the pattern
    // unescaped, so it must hold no regex signs.
    const std::regex line("^" + key + ":\\s*(.*)$", std::regex::multiline);
    std::smatch m;
    return std::regex_search(*out, m, line) ? m[1].str() : "(no " + key + ")";
}

std::set<std::string> filesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        names.insert(fs::relative(entry.path(), folder).string());
    }
    return names;
}

// A page rendered at 300 dpi in grey levels, one byte a dot.
struct Page {
    int width = 0;
    int height = 0;
    // Rows from top to bottom, so dot (x, y) is at y * width + x.
    std::vector<unsigned char> dots;
    // No bounds are checked, so x and y must lie inside the page.
    [[nodiscard]] bool dark(int x, int y) const {
        return dots[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(x)] < 128;
    }
};

// Edges are inclusive, so a width is right - left + 1. The start values are turned inside out: the
// first dark dot replaces all four, and a window without ink leaves right below left.
struct Box {
    int left = 1 << 30;
    int top = 1 << 30;
    int right = -1;
    int bottom = -1;
};

// Rasterises one page to page.pgm in the given folder, replacing the one from an earlier call, and
// loads it. At 300 dpi one dot is one printer unit, so drawing coordinates can be looked up
// directly.
std::optional<Page> render(const fs::path& pdf, int pageNumber, const fs::path& folder) {
    const auto stem = folder / "page";
    const std::string n = std::to_string(pageNumber);
    // Smoothing is off to keep the edges sharp enough to measure, and -singlefile keeps the page
    // number out of the output name.
    if (!run("pdftoppm -r 300 -gray -aa no -aaVector no -singlefile -f " + n + " -l " + n + " " +
             quoted(pdf) + " " + quoted(stem))) {
        return std::nullopt;
    }
    std::ifstream in(stem.string() + ".pgm", std::ios::binary);
    std::string magic;
    int maxValue = 0;
    Page page;
    in >> magic >> page.width >> page.height >> maxValue;
    // Exactly one blank separates the header from the dots; left unread, it would shift the whole
    // picture by one byte.
    in.get();
    // P5 is the binary grey format, and a maximum of 255 means one byte per dot, as Page expects.
    if (magic != "P5" || maxValue != 255) {
        return std::nullopt;
    }
    page.dots.resize(static_cast<std::size_t>(page.width) * static_cast<std::size_t>(page.height));
    in.read(reinterpret_cast<char*>(page.dots.data()),
            static_cast<std::streamsize>(page.dots.size()));
    // A file shorter than its header promises leaves the stream failed.
    if (!in) {
        return std::nullopt;
    }
    return page;
}

// The dark dots inside a window of the page.
Box inkIn(const Page& page, int left, int top, int right, int bottom) {
    Box box;
    // The right and bottom limits are not looked at themselves, and the window must lie inside the
    // page.
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if (page.dark(x, y)) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
        }
    }
    return box;
}

std::unique_ptr<Printer> pdfPrinter(const fs::path& folder) {
    std::string error;
    auto printer = makePrinter("pdf:" + folder.string(), &error);
    // An ASSERT can't be used in a function that returns a value, so callers check the pointer
    // themselves before using it.
    EXPECT_NE(printer, nullptr) << error;
    return printer;
}

// A name is the job number in at least four digits, then a hyphen and the cleaned title. When
// nothing of the title is left, the hyphen goes too.
TEST(PdfFileName, KeepsOnlySafeCharacters) {
    struct Case {
        std::string title;
        std::string name;
    };
    // Titles are in the one-byte code page: accents are taken off, and \xC6 becomes AE. Dots,
    // slashes and control characters vanish without a replacement, while runs of blanks shrink to
    // one. A title's own hyphen stays, hence the two in "0001--rf_.pdf".
    const std::vector<Case> cases = {
        {"Dupont Jean", "0001-Dupont Jean.pdf"},
        {"El\xE8ve \xC9milie \xC6sa \xDF \x8C", "0001-Eleve Emilie AEsa ss OE.pdf"},
        {"../../x", "0001-x.pdf"},
        {"a/b", "0001-ab.pdf"},
        {"", "0001.pdf"},
        {"\\..\\", "0001.pdf"},
        {"....", "0001.pdf"},
        {".", "0001.pdf"},
        {"   ", "0001.pdf"},
        {"  a   b  ", "0001-a b.pdf"},
        {"x\ny\r\t\0z"s, "0001-xyz.pdf"},
        {"C:\\TALORA\\COPIE.REP", "0001-CTALORACOPIEREP.pdf"},
        {"-rf_*?\"<>|", "0001--rf_.pdf"},
        {"\xAE\xAB\xBB\x80\xD7\xF7", "0001.pdf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pdfFileName(1, c.title), c.name) << c.title;
    }
    // Four digits are a minimum: a longer number is not cut.
    EXPECT_EQ(pdfFileName(12345, "x"), "12345-x.pdf");
    const std::string longName = pdfFileName(1, std::string(1000, 'a') + "/../b");
    EXPECT_LE(longName.size(), 80U);
    // The title is cut at 64 characters, so the longest name with a four-digit number has 5 + 64 +
    // 4 = 73.
    EXPECT_EQ(longName, "0001-" + std::string(64, 'a') + ".pdf");
    // A cut that ends on a blank drops it.
    EXPECT_EQ(pdfFileName(1, std::string(63, 'a') + " b"), "0001-" + std::string(63, 'a') + ".pdf");
}

TEST(PdfPrinter, WritesOneA4PdfPerJobWithItsPages) {
    if (!havePoppler()) {
        GTEST_SKIP() << "poppler-utils (pdfinfo) is not installed";
    }
    TempFolder tmp;
    const auto out = tmp.path() / "out";
    auto printer = pdfPrinter(out);
    ASSERT_NE(printer, nullptr);

    // The title stays the same for all three jobs, so only the number keeps their files apart.
    for (int pages : {2, 1, 3}) {
        printer->setTitle("Dupont");
        ASSERT_TRUE(printer->beginDoc()) << printer->lastError();
        // A4 is 210 by 297 mm, which is 2480 by 3508 dots at 300 dpi.
        EXPECT_EQ(printer->pageWidth(), 2480);
        EXPECT_EQ(printer->pageHeight(), 3508);
        for (int p = 1; p <= pages; ++p) {
            // beginDoc already opens the first page, so a job of n pages calls newPage n - 1
            // times.
            if (p > 1) {
                ASSERT_TRUE(printer->newPage());
            }
            ASSERT_TRUE(printer->textOut(70, 100, "Page " + std::to_string(p)));
        }
        ASSERT_TRUE(printer->endDoc()) << printer->lastError();
    }
    EXPECT_EQ(filesIn(out),
              (std::set<std::string>{"0001-Dupont.pdf", "0002-Dupont.pdf", "0003-Dupont.pdf"}));
    EXPECT_EQ(pdfInfo(out / "0001-Dupont.pdf", "Pages"), "2");
    EXPECT_EQ(pdfInfo(out / "0002-Dupont.pdf", "Pages"), "1");
    EXPECT_EQ(pdfInfo(out / "0003-Dupont.pdf", "Pages"), "3");
    EXPECT_EQ(pdfInfo(out / "0001-Dupont.pdf", "Title"), "Dupont");
    EXPECT_NE(pdfInfo(out / "0001-Dupont.pdf", "Page size").find("(A4)"), std::string::npos);
    // Reads page 2 alone, which shows that each text landed on its own page.
    const auto text = run("pdftotext -f 2 -l 2 " + quoted(out / "0003-Dupont.pdf") + " -");
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("Page 2"), std::string::npos) << *text;
}

TEST(PdfPrinter, TextHangsFromItsPointInTheRightCharacters) {
    if (!havePoppler()) {
        GTEST_SKIP() << "poppler-utils (pdftoppm) is not installed";
    }
    TempFolder tmp;
    const auto out = tmp.path() / "out";
    auto printer = pdfPrinter(out);
    ASSERT_NE(printer, nullptr);
    // The literal is split because a \x escape takes all the hex digits after it: \xAB followed
    // directly by D would swallow the letter.
    printer->setTitle("El\xE8ve \xAB"
                      "D\xE9"
                      "but\xBB \xAE");
    ASSERT_TRUE(printer->beginDoc());
    ASSERT_TRUE(printer->setFontName("Arial"));
    ASSERT_TRUE(printer->setFontSize(14));
    // The corners are (60, 85) and (2400, 420), since the page is 2480 wide.
    ASSERT_TRUE(printer->rectangle(60, 85, printer->pageWidth() - 80, 420));
    // A lone H, away from the other drawing, gives clean edges for measuring the height of
    // capitals below.
    ASSERT_TRUE(printer->textOut(500, 600, "H"));
    ASSERT_TRUE(printer->textOut(70, 100, "Questionnaire : G\xC9O.QCM"));
    ASSERT_TRUE(printer->textOut(70, 200,
                                 "El\xE8ve : Dupont \xAB"
                                 "D\xE9"
                                 "but\xBB \xAE \x80 \x9C"));
    ASSERT_TRUE(printer->setFontSize(10));
    ASSERT_TRUE(printer->textOut(1000, 600, "H"));
    ASSERT_TRUE(printer->moveTo(70, 760));
    // The line runs from x = 70 to 2410.
    ASSERT_TRUE(printer->lineTo(printer->pageWidth() - 70, 760));
    ASSERT_TRUE(printer->setFontName("Times New Roman"));
    ASSERT_TRUE(printer->textOut(70, 800,
                                 "Times New Roman : Note propos\xE9"
                                 "e : 16.50"));
    // Never wrapped: a text wider than the page runs off its right edge.
    ASSERT_TRUE(printer->setFontName("Arial"));
    // END lies beyond the right edge, so finding it in the extracted text would mean the line had
    // been wrapped.
    ASSERT_TRUE(printer->textOut(70, 900, std::string(300, 'W') + "END"));
    ASSERT_TRUE(printer->textOut(70, 1000, "Ligne suivante"));
    ASSERT_TRUE(printer->endDoc());

    // The guillemets and the \xAE sign are dropped from the file name, and with them the blank
    // left at the end; the document title below keeps them all, as UTF-8.
    const auto pdf = out / "0001-Eleve Debut.pdf";
    ASSERT_TRUE(fs::exists(pdf)) << *filesIn(out).begin();
    EXPECT_EQ(pdfInfo(pdf, "Title"), "Elève «Début» ®");
    const auto text = run("pdftotext -layout " + quoted(pdf) + " -");
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("Questionnaire : GÉO.QCM"), std::string::npos) << *text;
    EXPECT_NE(text->find("Elève : Dupont «Début» ® € œ"), std::string::npos) << *text;
    EXPECT_NE(text->find("Note proposée : 16.50"), std::string::npos) << *text;
    EXPECT_EQ(text->find("END"), std::string::npos) << "the long line was wrapped";
    const auto fonts = run("pdffonts " + quoted(pdf));
    ASSERT_TRUE(fonts);
    // The names asked for were Arial and Times New Roman; the Liberation fonts stand in for them.
    EXPECT_NE(fonts->find("LiberationSans"), std::string::npos) << *fonts;
    EXPECT_NE(fonts->find("LiberationSerif"), std::string::npos) << *fonts;

    const auto page = render(pdf, 1, tmp.path());
    ASSERT_TRUE(page);
    // The checks below read dots at drawing coordinates, which works only if the scale is exactly
    // one to one.
    ASSERT_EQ(page->width, 2480);
    // pdftoppm rounds the 842 points of Qt's A4 up.
    ASSERT_GE(page->height, 3508);
    // 14 points at 300 dpi are 58.3 dots: Liberation Sans hangs its capitals
    // 0.217 em (12.7 dots) below the top of its ascent, and they are 0.688 em
    // (40.1 dots) high.
    const Box big = inkIn(*page, 480, 560, 600, 700);
    // The y given to textOut is the top of the ascent and not the baseline, so the H starts near
    // 612.7.
    EXPECT_NEAR(big.top, 600 + 12.7, 2.5);
    // The box includes both of its edges, hence the + 1.
    EXPECT_NEAR(big.bottom - big.top + 1, 40.1, 2.5);
    EXPECT_GE(big.left, 500);
    // The letter starts at x = 500 plus its own small side margin.
    EXPECT_LE(big.left, 510);
    // 10 points: 41.7 dots, capitals 9.0 below the top and 28.7 high.
    const Box small = inkIn(*page, 980, 560, 1100, 700);
    EXPECT_NEAR(small.top, 600 + 9.0, 2.5);
    EXPECT_NEAR(small.bottom - small.top + 1, 28.7, 2.5);
    // The frame: thin lines at its four edges, nothing filled.
    EXPECT_TRUE(page->dark(60, 300));
    EXPECT_TRUE(page->dark(2400, 300));
    EXPECT_TRUE(page->dark(1500, 85));
    EXPECT_TRUE(page->dark(1500, 420));
    EXPECT_FALSE(page->dark(1500, 350));
    // These rows lie below the texts at 100 and 200 and above the bottom edge at 420, so only the
    // left line is in the window.
    const Box leftEdge = inkIn(*page, 50, 380, 70, 400);
    EXPECT_LE(leftEdge.right - leftEdge.left + 1, 3);
    // The separator.
    EXPECT_TRUE(page->dark(1200, 760));
    // Just before and well after the line's end at 2410.
    EXPECT_TRUE(page->dark(2409, 760));
    EXPECT_FALSE(page->dark(2420, 760));
}

TEST(PdfPrinter, NeverWritesOutsideItsFolderNorOverAFile) {
    TempFolder tmp;
    const auto out = tmp.path() / "a" / "out";
    fs::create_directories(out);
    // Numbers 1 to 3 are taken before the printer starts: two by files, one by a link.
    tmp.write("a/out/0001-x.pdf", "keep me");
    tmp.write("a/out/0002-x.pdf", "keep me too");
    // The target does not exist, so fs::exists would call this name free, and writing through the
    // link would create the victim file. The name has to count as taken because of the link
    // itself.
    fs::create_symlink(tmp.path() / "victim", out / "0003-x.pdf");
    auto printer = pdfPrinter(out);
    ASSERT_NE(printer, nullptr);
    const std::vector<std::string> titles = {"../../x",
                                             "x",
                                             "a/b",
                                             "",
                                             "\\..\\",
                                             std::string(4000, 'z'),
                                             "...",
                                             "..",
                                             ".",
                                             "/",
                                             "/etc/passwd",
                                             "~root",
                                             "$(touch pwned)",
                                             "`id`",
                                             "-",
                                             "\xFF\xFE",
                                             "x"};
    for (const auto& title : titles) {
        printer->setTitle(title);
        ASSERT_TRUE(printer->beginDoc()) << title << ": " << printer->lastError();
        // The title is drawn as text too, so odd bytes and the 4000-letter line also pass through
        // the drawing.
        ASSERT_TRUE(printer->textOut(70, 100, title));
        ASSERT_TRUE(printer->endDoc()) << title;
    }
    // filesIn lists directories as well; these two are expected and are no output.
    const std::set<std::string> outside = {"a", "a/out"};
    std::set<std::string> all = filesIn(tmp.path());
    std::set<std::string> inOut;
    for (const auto& name : all) {
        if (!outside.contains(name)) {
            // rfind with start 0 matches only at the beginning, so this asks for the prefix
            // "a/out/", whose 6 characters are cut off below.
            ASSERT_EQ(name.rfind("a/out/", 0), 0U) << "written outside: " << name;
            inOut.insert(name.substr(6));
        }
    }
    // symlink_status looks at the name itself without following links, so anything at all created
    // there would be seen.
    EXPECT_FALSE(fs::exists(fs::symlink_status(tmp.path() / "victim")));
    // The texts "keep me" and "keep me too" still have their 7 and 11 bytes.
    EXPECT_EQ(testing::readBytes(out / "0001-x.pdf").size(), 7U);
    EXPECT_EQ(testing::readBytes(out / "0002-x.pdf").size(), 11U);
    EXPECT_TRUE(fs::is_symlink(out / "0003-x.pdf"));
    // Three files were there, then one per job.
    EXPECT_EQ(inOut.size(), 3 + titles.size());
    const std::regex safe("[0-9]{4,}(-[A-Za-z0-9 _-]+)?\\.pdf");
    for (const auto& name : inOut) {
        EXPECT_TRUE(std::regex_match(name, safe)) << name;
        EXPECT_LE(name.size(), 80U) << name;
    }
    // The first job takes the first free number, 4, and the last of the 17 takes 20; the empty
    // title gives the bare "0007.pdf".
    EXPECT_TRUE(inOut.contains("0004-x.pdf"));
    EXPECT_TRUE(inOut.contains("0005-x.pdf"));
    EXPECT_TRUE(inOut.contains("0006-ab.pdf"));
    EXPECT_TRUE(inOut.contains("0007.pdf"));
    EXPECT_TRUE(inOut.contains("0020-x.pdf"));
}

TEST(PdfPrinter, SecondBeginFailsAndTheFirstJobGoesOn) {
    TempFolder tmp;
    const auto out = tmp.path() / "out";
    auto printer = pdfPrinter(out);
    ASSERT_NE(printer, nullptr);
    printer->setTitle("one");
    ASSERT_TRUE(printer->beginDoc());
    // The refusal must not disturb the open job, which goes on drawing and ends in the only file.
    EXPECT_FALSE(printer->beginDoc());
    EXPECT_FALSE(printer->lastError().empty());
    EXPECT_TRUE(printer->printing());
    EXPECT_TRUE(printer->textOut(70, 100, "still drawing"));
    // A refused size leaves the font in use unchanged, so the next text can still be drawn.
    EXPECT_FALSE(printer->setFontSize(0));
    EXPECT_TRUE(printer->textOut(70, 150, "the font is still there"));
    EXPECT_TRUE(printer->endDoc());
    EXPECT_FALSE(printer->printing());
    EXPECT_EQ(filesIn(out), (std::set<std::string>{"0001-one.pdf"}));
    // Once the job is closed, each of these calls reports failure instead of quietly opening a new
    // one.
    EXPECT_FALSE(printer->endDoc());
    EXPECT_FALSE(printer->textOut(70, 100, "after the end"));
    EXPECT_FALSE(printer->newPage());
}

TEST(PdfPrinter, FolderThatCannotBeMadeFailsTheBegin) {
    TempFolder tmp;
    // A regular file where a parent folder is needed makes creating "out" impossible.
    const auto file = tmp.write("plain", "x");
    auto printer = pdfPrinter(fs::path(file) / "out");
    // Making the printer still succeeds, because the folder is not created until beginDoc.
    ASSERT_NE(printer, nullptr);
    EXPECT_FALSE(printer->beginDoc());
    EXPECT_FALSE(printer->printing());
    EXPECT_NE(printer->lastError().find("dossier"), std::string::npos) << printer->lastError();
    EXPECT_EQ(filesIn(tmp.path()), (std::set<std::string>{"plain"}));
}

TEST(PdfPrinter, MissingFolderIsMade) {
    TempFolder tmp;
    // Two levels are missing, and both have to be made.
    const auto out = tmp.path() / "new" / "reports";
    auto printer = pdfPrinter(out);
    ASSERT_NE(printer, nullptr);
    ASSERT_TRUE(printer->beginDoc());
    ASSERT_TRUE(printer->endDoc());
    // No title was set, so the name is the number alone.
    EXPECT_EQ(filesIn(out), (std::set<std::string>{"0001.pdf"}));
}

TEST(PdfPrinter, JobLeftOpenIsEndedWithThePrinter) {
    TempFolder tmp;
    const auto out = tmp.path() / "out";
    {
        // The printer dies at the end of this block with its job still open; its destructor has to
        // finish the PDF for pdfinfo to read a page.
        auto printer = pdfPrinter(out);
        ASSERT_NE(printer, nullptr);
        ASSERT_TRUE(printer->beginDoc());
        ASSERT_TRUE(printer->textOut(70, 100, "x"));
    }
    if (havePoppler()) {
        EXPECT_EQ(pdfInfo(out / "0001.pdf", "Pages"), "1");
    }
}

// The write system calls this process has made so far.
long writeCalls() {
    // On Linux this holds one "name: number" pair per line. If it can't be opened, the loop ends
    // at once and -1 is returned.
    std::ifstream io("/proc/self/io");
    for (std::string key; io >> key;) {
        long value = 0;
        io >> value;
        // The key is read up to the blank, so its colon is part of it.
        if (key == "syscw:") {
            return value;
        }
    }
    return -1;
}

// The PDF writer hands over its document in thousands of pieces of a few
// bytes: a report reaches its file in a few large writes all the same.
TEST(PdfPrinter, AReportReachesItsFileInAFewLargeWrites) {
    if (writeCalls() < 0) {
        GTEST_SKIP() << "no /proc/self/io";
    }
    TempFolder tmp;
    const auto out = tmp.path() / "out";
    auto printer = pdfPrinter(out);
    ASSERT_NE(printer, nullptr);
    // One short and one long report, so that the limit is tested as the file grows.
    for (const int pages : {1, 40}) {
        SCOPED_TRACE(pages);
        printer->setTitle("Page " + std::to_string(pages));
        // Taken before beginDoc, so that writes made while opening the file are counted too.
        const long before = writeCalls();
        ASSERT_TRUE(printer->beginDoc()) << printer->lastError();
        for (int p = 1; p <= pages; ++p) {
            if (p > 1) {
                ASSERT_TRUE(printer->newPage());
            }
            // The 60 lines go from y = 100 to 3050, which still fits the 3508 dots of the page.
            for (int line = 0; line < 60; ++line) {
                ASSERT_TRUE(printer->textOut(70, 100 + 50 * line,
                                             "Question " + std::to_string(line) + " : r\xE9ponse"));
            }
        }
        ASSERT_TRUE(printer->endDoc()) << printer->lastError();
        const long calls = writeCalls() - before;
        // The loop's first job has number 1 and its second number 2.
        const auto file = out / pdfFileName(pages == 1 ? 1 : 2, "Page " + std::to_string(pages));
        const auto size = static_cast<long>(fs::file_size(file));
        EXPECT_GE(calls, 1);
        // One write per full 64 KiB plus two to spare: a file of 200000 bytes may take 2 + 3 = 5.
        // The counter covers the whole process, so writes made elsewhere in it during the job
        // would count as well.
        EXPECT_LE(calls, 2 + size / (64 * 1024)) << size << " bytes";
        if (havePoppler()) {
            EXPECT_EQ(pdfInfo(file, "Pages"), std::to_string(pages));
        }
    }
}

TEST(DefaultPrinter, NoDefaultPrinterFailsTheBeginCleanly) {
    // main() pointed CUPS_SERVER at a socket that does not exist.
    TempFolder tmp;
    const auto cwd = fs::current_path();
    // A file written under a relative name would land in this empty folder and be seen at the end.
    fs::current_path(tmp.path());
    std::string error;
    auto printer = makePrinter("default", &error);
    // The missing printer does not show here; it is beginDoc that fails.
    ASSERT_NE(printer, nullptr) << error;
    printer->setTitle("Dupont");
    EXPECT_FALSE(printer->beginDoc());
    EXPECT_FALSE(printer->printing());
    EXPECT_FALSE(printer->lastError().empty());
    EXPECT_FALSE(printer->textOut(70, 100, "x"));
    EXPECT_FALSE(printer->endDoc());
    EXPECT_EQ(printer->pageHeight(), 0);
    // Put back before the temporary folder goes away, so that later tests don't run in a deleted
    // folder.
    fs::current_path(cwd);
    // No file stands in for the missing printer.
    EXPECT_TRUE(filesIn(tmp.path()).empty());
}

} // namespace
} // namespace talora

namespace talora {
namespace {

// The whole run in one PDF: each job from a new page, its pages after it, the
// font embedded once; nothing under the file's name before the run ends well,
// nothing at all for a run never ended or without a job.
TEST(PdfFilePrinter, OneFileForTheRunEachJobFromANewPage) {
    if (!havePoppler()) {
        GTEST_SKIP() << "poppler-utils missing";
    }
    TempFolder tmp;
    const auto file = tmp.path() / "classe.pdf";
    std::string error;
    auto printer = makePrinter("pdffile:" + file.string(), &error);
    ASSERT_NE(printer, nullptr) << error;
    // The page size is already known before the first job begins.
    EXPECT_EQ(printer->pageWidth(), 2480);
    EXPECT_EQ(printer->pageHeight(), 3508);
    for (const char* pupil : {"Ana", "Bob", "Cyd"}) {
        printer->setTitle(pupil);
        ASSERT_TRUE(printer->beginDoc()) << printer->lastError();
        EXPECT_TRUE(printer->textOut(70, 100, std::string("Eleve : ") + pupil));
        // Bob gets a second page, so the run has 1 + 2 + 1 = 4 pages.
        if (std::string(pupil) == "Bob") {
            EXPECT_TRUE(printer->newPage());
            EXPECT_TRUE(printer->textOut(70, 100, "suite"));
        }
        EXPECT_TRUE(printer->endDoc());
        EXPECT_FALSE(printer->printing());
    }
    // All three jobs are closed, yet the file gets its name only through endRun.
    EXPECT_FALSE(fs::exists(file));
    ASSERT_TRUE(printer->endRun()) << printer->lastError();
    // Any helper file used during the run must be gone as well.
    EXPECT_EQ(filesIn(tmp.path()), std::set<std::string>{"classe.pdf"});
    EXPECT_EQ(pdfInfo(file, "Pages"), "4");
    EXPECT_EQ(pdfInfo(file, "Page size"), "595 x 842 pts (A4)");
    const auto text = run("pdftotext -layout " + quoted(file) + " -");
    ASSERT_TRUE(text);
    const auto at = [&](const std::string& s) { return text->find(s); };
    // Positions in the extracted text follow the page order, so this compares the order of the
    // jobs.
    EXPECT_LT(at("Eleve : Ana"), at("Eleve : Bob"));
    EXPECT_LT(at("Eleve : Bob"), at("suite"));
    EXPECT_LT(at("suite"), at("Eleve : Cyd"));
    // pdffonts: two heading lines, then one line per embedded font.
    const auto fonts = run("pdffonts " + quoted(file));
    ASSERT_TRUE(fonts);
    // Two headings and one font make 3 lines; embedding the font again for each of the three jobs
    // would make 5.
    EXPECT_EQ(std::count(fonts->begin(), fonts->end(), '\n'), 3) << *fonts;

    // A run without a job writes nothing.
    EXPECT_TRUE(printer->endRun());
    // With the file removed, a further endRun that wrote anything would bring it back.
    fs::remove(file);
    EXPECT_TRUE(printer->endRun());
    EXPECT_FALSE(fs::exists(file));
}

TEST(PdfFilePrinter, RunNeverEndedOrFolderMissingLeavesNothing) {
    TempFolder tmp;
    const auto file = tmp.path() / "classe.pdf";
    {
        // The job is ended but the run is not, so destroying the printer has to discard the pages.
        // A null error pointer is accepted.
        auto printer = makePrinter("pdffile:" + file.string(), nullptr);
        ASSERT_NE(printer, nullptr);
        printer->setTitle("Ana");
        ASSERT_TRUE(printer->beginDoc());
        EXPECT_TRUE(printer->textOut(70, 100, "Ana"));
        EXPECT_TRUE(printer->endDoc());
    }
    EXPECT_TRUE(filesIn(tmp.path()).empty());

    // Unlike "pdf:", this kind does not make a missing folder: beginDoc fails and its message
    // names the path.
    auto printer = makePrinter("pdffile:" + (tmp.path() / "absent" / "c.pdf").string(), nullptr);
    ASSERT_NE(printer, nullptr);
    printer->setTitle("Ana");
    EXPECT_FALSE(printer->beginDoc());
    EXPECT_NE(printer->lastError().find("absent"), std::string::npos) << printer->lastError();
    // No job was begun, so ending the run counts as success and writes nothing.
    EXPECT_TRUE(printer->endRun());
    EXPECT_TRUE(filesIn(tmp.path()).empty());
    // An empty path is refused when the printer is made, not later at beginDoc.
    EXPECT_EQ(makePrinter("pdffile:", nullptr), nullptr);
}

} // namespace
} // namespace talora
