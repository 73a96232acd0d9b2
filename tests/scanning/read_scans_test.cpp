/*
 * Prints answer sheets for a small questionnaire, puts pen marks on the rendered pages, feeds them
 * back to the reading command as scans and compares the answer files byte for byte. PaperClass
 * holds the temporary folder that the commands share and captures their status and output. The
 * usual order is printedPages, then drawMarks on the undistorted page, then damaged, then a file
 * in the folder, then read. Marks must come before the damage, because their places are taken from
 * the printed layout. Other tests check the layout file, the refusals of the sheets' command and
 * drawing on a printer.
 */
#include "paper_commands.h"
#include "paper_fixture.h"
#include "review_commands.h"
#include "scan_pages.h"
#include "sheet_pdf.h"
#include "stream_boxes.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <filesystem>
#include <regex>
#include <sstream>

using namespace talora;
using namespace talora::testing;

namespace {

// Status 0 is success and 1 means something was refused, left out or warned about, even when other
// files were written. The sheets' command returns 2 when it has neither a class list nor a number
// of copies.
struct Run {
    int status;
    std::string out;
    std::string err;
};

// A class folder: the questionnaire PAPIER.QCM and its class list.
struct PaperClass {
    TempFolder folder;
    std::vector<samples::Question> questions = paperQuestions();
    PaperClass() {
        writeQuestionnaire(questions);
        // One pupil per line, in this order: sheet 1 is for Zoé Martin and sheet 2 for Léo.
        folder.write("CLASSE.TXT", "Zoé Martin\nLéo\n");
    }
    // Replaces the file on disk but leaves the questions member alone, so layout() still describes
    // the sheets printed before the change.
    void writeQuestionnaire(const std::vector<samples::Question>& q) const {
        folder.write("PAPIER.QCM", samples::questionnaireFile(q));
    }
    std::string qcm() const { return folder.prefix() + "PAPIER.QCM"; }
    // Worked out from the questions in memory and for A4 only, so it fits pages that were printed
    // from those questions on A4.
    scanning::SheetLayout layout() const {
        return scanning::sheetLayout(recordsOf(questions), scanning::Paper::A4);
    }

    // Gives each command fresh streams and a fresh context, so nothing carries over from one run
    // to the next. StreamBoxes is handed the same stream as err, and the name "talovue" is the one
    // that begins the command's messages.
    template <typename Command> Run run(Command command) const {
        std::ostringstream out, err;
        StreamBoxes boxes(err);
        HostFileSystem files;
        ReviewContext context{boxes, files, "talovue"};
        const int status = command(context, out, err);
        return {status, out.str(), err.str()};
    }

    // The arguments are taken by value because the questionnaire is filled in here; a value set by
    // the caller is overwritten.
    Run sheets(AnswerSheetsArguments args) const {
        args.questionnaire = qcm();
        return run([&](auto& context, auto& out, auto& err) {
            return runAnswerSheets(args, context, out, err);
        });
    }

    // The pages of the printed sheets, as a scanner at 200 dpi sees them.
    std::vector<cv::Mat> printedPages(AnswerSheetsArguments args = {}) const {
        // The same PDF name is used at each call, so a second printing in one folder replaces the
        // first.
        args.output = folder.prefix() + "feuilles.pdf";
        const auto made = sheets(args);
        // An ASSERT returns without a value and so does not compile in a function that returns
        // pages. After a failed printing the code goes on, and std::get below throws if the PDF
        // could not be opened.
        EXPECT_EQ(made.status, 0) << made.err;
        auto opened = scanning::ScanFile::open(args.output, RenderDpi);
        const auto& file = std::get<std::unique_ptr<scanning::ScanFile>>(opened);
        std::vector<cv::Mat> pages;
        for (int i = 0; i < file->pageCount(); ++i) {
            pages.push_back(file->page(i).gray);
        }
        return pages;
    }

    // Scans are read in the order given, and the lines in out follow that order. The questionnaire
    // is the one in the class folder; a test that needs another one has to call run itself.
    Run read(std::vector<std::string> scans, UncertainBoxes uncertain = UncertainBoxes::Ask) const {
        ReadScansArguments args;
        args.questionnaire = qcm();
        args.scans = std::move(scans);
        args.uncertain = uncertain;
        // A fixed time makes the answer files comparable byte for byte: year 2027, month 3, day 2
        // becomes the "02/03/2027 10:20:30" that answerFile expects.
        args.clock = [] { return SheetTime{2027, 3, 2, 10, 20, 30}; };
        return run([&](auto& context, auto& out, auto& err) {
            return runReadScans(args, context, out, err);
        });
    }

    std::vector<std::string> answerFiles() const {
        std::vector<std::string> names;
        for (const auto& name : namesIn(folder.path())) {
            // The length is tested first because size() - 4 would wrap round on a shorter name and
            // make substr throw. The comparison is case-sensitive, and a file named just ".REP" is
            // not counted.
            if (name.size() > 4 && name.substr(name.size() - 4) == ".REP") {
                names.push_back(name);
            }
        }
        return names;
    }
};

// Scanned pages as one PDF, as a copier's scan-to-PDF makes it.
std::string scanPdf(const std::vector<cv::Mat>& pages) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // Without margins the painter's origin is the corner of the paper, so a page image covers the
    // sheet from edge to edge.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // At the resolution of the rendered pages one image pixel is one unit of the painter, so a
    // page drawn at its own pixel size keeps its real size on paper.
    writer.setResolution(static_cast<int>(RenderDpi));
    QPainter painter(&writer);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // The writer already has its first page when painting begins; a newPage before it would
        // put an empty page in front.
        if (i > 0) {
            writer.newPage();
        }
        const cv::Mat& p = pages[i];
        // The row step is passed because OpenCV's rows need not have the 32-bit alignment QImage
        // assumes by default. The image borrows the pixels without copying them, which holds
        // because the caller's pages outlive the drawing.
        const QImage image(p.data, p.cols, p.rows, static_cast<qsizetype>(p.step),
                           QImage::Format_Grayscale8);
        painter.drawImage(QRectF(0, 0, p.cols, p.rows), image);
    }
    // Ending the painter writes the end of the PDF into the buffer; bytes taken before that would
    // be an incomplete file.
    painter.end();
    return bytes.toStdString();
}

// PNG loses nothing, so the reader gets exactly the greys that were drawn.
std::string png(const cv::Mat& page) {
    std::vector<std::uint8_t> bytes;
    cv::imencode(".png", page, bytes);
    return {bytes.begin(), bytes.end()};
}

// Quality runs from 0 to 100, and lower values add stronger artefacts around the pen strokes and
// the printed code.
std::string jpeg(const cv::Mat& page, int quality) {
    std::vector<std::uint8_t> bytes;
    cv::imencode(".jpg", page, bytes, {cv::IMWRITE_JPEG_QUALITY, quality});
    return {bytes.begin(), bytes.end()};
}

// The checksum that PNG chunks carry, worked out bit by bit: the register starts with all bits set
// and is inverted at the end.
std::uint32_t crc32(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (const char c : bytes) {
        // Without the cast a char of 0x80 or more could be sign-extended and disturb the upper 24
        // bits of the register.
        crc ^= static_cast<std::uint8_t>(c);
        for (int k = 0; k < 8; ++k) {
            // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the
            // polynomial is applied only when a 1 is shifted out.
            crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
        }
    }
    return ~crc;
}

// The expected file: six lines, each ended by CR LF, with one answer byte per question in the
// last. The pupil's name must be given as the file's bytes, so é is \xe9. Answers can hold zero
// bytes, which std::string keeps and a C string would cut short.
std::string answerFile(const std::string& pupil, const std::string& answers) {
    return pupil + "\r\nPAPIER.QCM\r\n02/03/2027 10:20:30\r\n02/03/2027 10:20:30\r\n0\r\n" +
           answers + "\r\n";
}

// The layout's boxes: Q1 0-3, Q2 4-6, Q3 7-14, Q4 15-16, Q5 17-19 (proposals
// 1, 3 and 6), Q6 20-24.
const std::vector<MarkedBox> ZoeMarks = {
    {1, Mark::Cross},  {7, Mark::Cross},        {9, Mark::Fill},   {10, Mark::Tick},
    {19, Mark::Cross}, {20, Mark::LightPencil}, {22, Mark::Cross}, {24, Mark::Cross},
};
// Proposal n of a question sets bit n - 1 of its byte. Boxes 7 and 10 are proposals 1 and 4 of
// question 3, giving 1 + 8 = 9, while box 9 is filled in, so cancelled, and adds nothing. Box 19
// is proposal 6, giving 32, and boxes 20, 22 and 24 give 1 + 4 + 16 = 21.
const std::string ZoeAnswers = {'\x02', '\x00', '\x09', '\x00', '\x20', '\x15'};

} // namespace

// The whole loop: sheets printed from the class list, marked, scanned into
// one PDF with the blank back of a duplex page and the second sheet upside
// down; the answer files come out as TALOXE writes them, and the reviewer
// reads them like any other.
TEST(ReadScans, ClassSheetsBecomeAnswerFiles) {
    const PaperClass paper;
    auto pages = paper.printedPages();
    // Stops here on a wrong count, since both pages are indexed below.
    ASSERT_EQ(pages.size(), 2u);
    drawMarks(pages[0], paper.layout(), RenderDpi, ZoeMarks);
    // Box 16 is the second of question 4, so Léo's fourth byte is 2 and his others are 0.
    drawMarks(pages[1], paper.layout(), RenderDpi, {{16, Mark::Cross}});
    const cv::Mat blank(pages[0].size(), CV_8UC1, cv::Scalar(255));
    const auto scan = paper.folder.write(
        "scan.pdf", scanPdf({damaged(pages[0], {.rotation = 2, .noise = 5}), blank,
                             damaged(pages[1], {.rotation = -1, .upsideDown = true})}));
    const auto run = paper.read({scan});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Feuille 1 (Zoé Martin) : ZOEMARTIN.REP\nFeuille 2 (Léo) : LEO.REP\n");
    // A blank page is reported but is no failure: the status stays 0. It still counts in the
    // numbering, as page 2 of the PDF.
    EXPECT_NE(run.err.find("page 2 : page blanche, passée."), std::string::npos) << run.err;
    EXPECT_EQ(readText(paper.folder.path() / "ZOEMARTIN.REP"),
              answerFile("Zo\xe9 Martin", ZoeAnswers));
    EXPECT_EQ(readText(paper.folder.path() / "LEO.REP"),
              answerFile("L\xe9o", std::string({0, 0, 0, 0x02, 0, 0})));

    // Good: Q1 once, Q3 twice (rouge, jaune), Q6 three times; bad: Q5's le
    // Nil; forgotten: Q2, Q3's bleu, Q4, Q5's two rivers.
    std::ostringstream out, err;
    StreamBoxes boxes(err);
    HostFileSystem files;
    ReviewContext context{boxes, files, "talovue"};
    EXPECT_EQ(runResults({paper.qcm(), "ZOEMARTIN.REP"}, context, out, err), 0) << err.str();
    // Only what comes before the first line starting with A is compared. If there were no such
    // line, find would give npos and the whole output would be compared.
    EXPECT_EQ(out.str().substr(0, out.str().find("\nA\t")), "B\t6\nM\t1\nO\t5");
}

// Pages in any form a teacher brings: PNG, JPEG of a phone, a multi-page
// TIFF; pages in any order. Numbered sheets are named "Feuille N".
TEST(ReadScans, ImageFilesAndNumberedSheets) {
    const PaperClass paper;
    // A number of copies wins over the CLASSE.TXT lying in the folder: the three sheets carry
    // numbers and no names.
    auto pages = paper.printedPages({.copies = 3});
    ASSERT_EQ(pages.size(), 3u);
    // Box 0 is proposal 1 of question 1, so the first answer byte of sheet 3 is 1.
    drawMarks(pages[2], paper.layout(), RenderDpi, {{0, Mark::Cross}});
    const auto third = paper.folder.write("p3.png", png(pages[2]));
    // The phone picture is turned, seen at an angle, reduced to three quarters of its size, shaded
    // and strongly compressed, all at once.
    const auto first = paper.folder.write(
        "p1.jpg",
        jpeg(damaged(pages[0], {.rotation = 3, .perspective = 0.03, .scale = 0.75, .shadow = 0.3}),
             40));
    // A TIFF of two pages: the sheet turned by a quarter, then a blank back.
    const auto second = paper.folder.prefix() + "p2.tiff";
    ASSERT_TRUE(cv::imwritemulti(
        second, std::vector<cv::Mat>{damaged(pages[1], {.quarterTurn = true}),
                                     cv::Mat(pages[1].size(), CV_8UC1, cv::Scalar(255))}));
    // The sheets are given as 3, 1, 2, and the output must keep that order: each page is known by
    // its code, not by its place.
    const auto run = paper.read({third, first, second});
    EXPECT_EQ(run.status, 0) << run.err;
    // The whole of err is compared, so the damaged photo and the turned sheet must cause no
    // message of their own.
    EXPECT_EQ(run.err, "talovue : « " + second + " », page 2 : page blanche, passée.\n");
    EXPECT_EQ(run.out, "Feuille 3 : FEUILLE3.REP\nFeuille 1 : FEUILLE1.REP\n"
                       "Feuille 2 : FEUILLE2.REP\n");
    EXPECT_EQ(readText(paper.folder.path() / "FEUILLE3.REP"),
              answerFile("Feuille 3", std::string({1, 0, 0, 0, 0, 0})));
}

// A sheet printed for another questionnaire, or for this one before its
// questions or keys changed, is refused with its reason; nothing is written.
TEST(ReadScans, SheetsOfAnotherQuestionnaireAreRefused) {
    struct Case {
        const char* label;
        std::function<void(PaperClass&)> change;
        // A null message marks the case that must be accepted.
        const char* message;
    } cases[] = {
        {"a key changed",
         [](PaperClass& p) {
             auto q = p.questions;
             // Makes proposal 3 of question 2 a right answer; no text changes, so the refusal can
             // only come from the key.
             q[1].proposals[2].correct = true;
             p.writeQuestionnaire(q);
         },
         "imprimée pour une autre version de « PAPIER.QCM » (questions ou réponses changées "
         "depuis) : elle n'est pas lue."},
        {"a text changed",
         [](PaperClass& p) {
             auto q = p.questions;
             q[0].text = "Capitale de l'Italie ?";
             p.writeQuestionnaire(q);
         },
         "imprimée pour une autre version"},
        {"another questionnaire",
         [](PaperClass& p) {
             // The printed questionnaire is moved aside, another copy is written and deleted, and
             // the first is moved back. The file ends with the bytes it had at printing, so the
             // sheet must be read.
             std::filesystem::rename(p.qcm(), p.folder.prefix() + "AUTRE.QCM");
             p.writeQuestionnaire(p.questions);
             std::filesystem::remove(p.qcm());
             std::filesystem::rename(p.folder.prefix() + "AUTRE.QCM", p.qcm());
         },
         nullptr},
    };
    for (auto& c : cases) {
        // A new folder for each case keeps one change from reaching the next and starts without
        // answer files.
        PaperClass paper;
        const auto pages = paper.printedPages({.copies = 1});
        const auto scan = paper.folder.write("scan.png", png(pages[0]));
        // The change has to fall between printing and reading: the sheet's code holds the
        // fingerprint of the questions as they were when printed.
        c.change(paper);
        const auto run = paper.read({scan});
        if (c.message == nullptr) {
            EXPECT_EQ(run.status, 0) << c.label << run.err; // the same questionnaire after all
            continue;
        }
        EXPECT_EQ(run.status, 1) << c.label;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.label << ": " << run.err;
        EXPECT_TRUE(paper.answerFiles().empty()) << c.label;
    }
    // A sheet named for another questionnaire.
    PaperClass paper;
    const auto pages = paper.printedPages({.copies = 1});
    const auto scan = paper.folder.write("scan.png", png(pages[0]));
    // Renaming keeps the contents, so the fingerprint still agrees and only the name in the
    // sheet's code can cause the refusal.
    std::filesystem::rename(paper.qcm(), paper.folder.prefix() + "GEO.QCM");
    ReadScansArguments args;
    args.questionnaire = paper.folder.prefix() + "GEO.QCM";
    args.scans = {scan};
    // Called through run because read would set the questionnaire back to PAPIER.QCM.
    const auto run = paper.run(
        [&](auto& context, auto& out, auto& err) { return runReadScans(args, context, out, err); });
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cette feuille est celle du questionnaire « PAPIER.QCM », pas de "
                           "« GEO.QCM »."),
              std::string::npos)
        << run.err;
}

// An answer file is never written over another, and a sheet read twice is
// said and written once.
TEST(ReadScans, NeverOverAnotherFileNorTwice) {
    const PaperClass paper;
    const auto pages = paper.printedPages();
    paper.folder.write("ZOEMARTIN.REP", "déjà là");
    const auto scan = paper.folder.write("scan.png", png(pages[0]));
    // Turned by one degree, the second scan has other pixels than the first, so it can be known as
    // the same sheet only by what its code says.
    const auto again = paper.folder.write("encore.png", png(damaged(pages[0], {.rotation = 1})));
    const auto run = paper.read({scan, again});
    // The repeated sheet makes the status 1 although its first reading was written.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Feuille 1 (Zoé Martin) : ZOEMARTIN2.REP\n");
    EXPECT_NE(run.err.find("Feuille 1 (Zoé Martin) a déjà été lue (« " + scan +
                           " ») : elle n'est pas écrite deux fois."),
              std::string::npos)
        << run.err;
    EXPECT_EQ(readText(paper.folder.path() / "ZOEMARTIN.REP"), "déjà là");
    EXPECT_EQ(paper.answerFiles(), (std::vector<std::string>{"ZOEMARTIN.REP", "ZOEMARTIN2.REP"}));
}

// A doubtful box is listed; with "ask" its sheet waits for the teacher, and
// --uncertain decides every such box one way.
TEST(ReadScans, UncertainBoxesAreListedAndDecidedOnlyWhenAsked) {
    struct Case {
        UncertainBoxes policy;
        int status;
        // No value means that no file may be written. Box 0 is the doubtful one and box 1 a sure
        // cross: counting both gives 1 + 2 = 3, counting the cross alone gives 2.
        std::optional<std::string> answers;
    } cases[] = {
        {UncertainBoxes::Ask, 1, std::nullopt},
        {UncertainBoxes::Ticked, 0, std::string({0x03, 0, 0, 0, 0, 0})},
        {UncertainBoxes::Empty, 0, std::string({0x02, 0, 0, 0, 0, 0})},
    };
    for (const auto& c : cases) {
        const PaperClass paper;
        auto pages = paper.printedPages();
        drawMarks(pages[0], paper.layout(), RenderDpi,
                  {{0, Mark::ThreeQuarters}, {1, Mark::Cross}});
        const auto scan = paper.folder.write("scan.png", png(pages[0]));
        const auto run = paper.read({scan}, c.policy);
        EXPECT_EQ(run.status, c.status) << run.err;
        // The box is listed under all three policies, also when the option settles it. The
        // darkness depends on the rendering, so any whole percentage is accepted.
        EXPECT_TRUE(std::regex_search(
            run.out, std::regex("^Feuille 1 \\(Zoé Martin\\) : question 1, proposition 1 : "
                                "incertaine \\(noirceur [0-9]+ %\\)\n")))
            << run.out;
        if (!c.answers) {
            // One doubtful box holds back the whole sheet, including the cross that was read with
            // certainty.
            EXPECT_TRUE(paper.answerFiles().empty());
            EXPECT_NE(run.err.find("n'est pas écrite : une case est incertaine"), std::string::npos)
                << run.err;
            continue;
        }
        EXPECT_EQ(readText(paper.folder.path() / "ZOEMARTIN.REP"),
                  answerFile("Zo\xe9 Martin", *c.answers));
    }
}

// Outside input that is no scan: a clear French reason, never a crash, and
// the other files are read all the same.
TEST(ReadScans, BrokenFilesAreRefusedWithTheirReason) {
    const PaperClass paper;
    const auto pages = paper.printedPages({.copies = 1});
    const std::string good = png(pages[0]);
    // A PNG whose header claims 40000 x 40000 pixels, its checksum right.
    std::string huge = good.substr(0, 33);
    // Width and height are big-endian at bytes 16 to 23, and 40000 is 0x9C40. The length 8 must be
    // given, because the literal starts with a zero byte and would otherwise make an empty string.
    huge.replace(16, 8, std::string("\x00\x00\x9c\x40\x00\x00\x9c\x40", 8));
    // The checksum covers the chunk's type and data, 4 + 13 = 17 bytes from byte 12, so it is
    // computed after the new size is in place.
    const std::uint32_t crc = crc32(std::string_view(huge).substr(12, 17));
    for (int i = 0; i < 4; ++i) {
        // Stored with the high byte first, at bytes 29 to 32. With a wrong checksum the file could
        // be refused as damaged before its 1600 million points were compared with the limit.
        huge[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    }
    huge += good.substr(33);
    // A perfectly readable image with neither markers nor code, which must be refused for what it
    // shows and not as a broken file.
    cv::Mat letter(1200, 850, CV_8UC1, cv::Scalar(255));
    for (int line = 0; line < 20; ++line) {
        cv::putText(letter, "Chers parents, la sortie aura lieu", {60, 80 + line * 50},
                    cv::FONT_HERSHEY_SIMPLEX, 1, cv::Scalar(0), 2);
    }
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"abime.pdf", "%PDF-1.4\n1 0 obj << /Type /Catalog >>\nfin", "ce PDF est abîmé"},
        {"coupe.jpg", jpeg(pages[0], 80).substr(0, 300), "ce n'est pas une image lisible"},
        {"enorme.png", huge, "dépasse 80 millions de points"},
        {"texte.png", "Bonjour", "ce n'est pas une image lisible"},
        {"vide.png", "", "le fichier est vide."},
        {"lettre.png", png(letter), "ce n'est pas une feuille réponses"},
    };
    for (const auto& c : cases) {
        const auto path = paper.folder.write(c.name, c.bytes);
        const auto scan = paper.folder.write("bonne.png", good);
        // The good scan stands between a broken file and a missing one, so reading must go on
        // after a failure, and a later failure must not undo what was written.
        const auto run = paper.read({path, scan, paper.folder.prefix() + "absent.png"});
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_NE(run.err.find("« " + path + " »"), std::string::npos) << c.name << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find("absent.png » : le fichier est introuvable."), std::string::npos)
            << run.err;
        EXPECT_EQ(run.out, "Feuille 1 : FEUILLE1.REP\n") << c.name;
        // Answer files are never overwritten, so one left here would give the next case's sheet
        // another name than FEUILLE1.REP.
        std::filesystem::remove(paper.folder.path() / "FEUILLE1.REP");
    }
}

// The layout file describes the printed sheets: one page per sheet, each
// marker's centre and each box's border dark on the rendered PDF.
TEST(AnswerSheets, LayoutFileDescribesThePrintedSheets) {
    for (const auto paperSize : {scanning::Paper::A4, scanning::Paper::Letter}) {
        const PaperClass paper;
        const bool letter = paperSize == scanning::Paper::Letter;
        const auto pages = paper.printedPages({.copies = 2,
                                               .paper = letter ? "letter" : "a4",
                                               .layout = paper.folder.prefix() + "l.json"});
        ASSERT_EQ(pages.size(), 2u);
        const auto json = QJsonDocument::fromJson(
            QByteArray::fromStdString(readText(paper.folder.path() / "l.json")));
        const auto jsonPages = json.object()["pages"].toArray();
        ASSERT_EQ(jsonPages.size(), 2);
        // The layout is in points, 72 to the inch; this is the number of pixels per point on the
        // rendered page.
        const double px = RenderDpi / 72;
        // The second sheet is examined, so a layout that were right only for the first page would
        // be noticed.
        const auto page = jsonPages[1].toObject();
        // Letter is 8.5 inches wide, 8.5 x 72 = 612 points; A4 is 210 mm, 210 / 25.4 x 72 =
        // 595.28.
        EXPECT_NEAR(page["size"].toArray()[0].toDouble(), letter ? 612 : 595.28, 0.01);
        EXPECT_NEAR(pages[1].cols, page["size"].toArray()[0].toDouble() * px, 2);
        // Takes a place in points and looks at the single pixel there; below 100 out of 255 counts
        // as dark. OpenCV wants the row first, hence y before x.
        const auto dark = [&](double x, double y) {
            return pages[1].at<std::uint8_t>(static_cast<int>(y * px), static_cast<int>(x * px)) <
                   100;
        };
        const auto markers = page["markers"].toArray();
        ASSERT_EQ(markers.size(), 4);
        for (const auto m : markers) {
            EXPECT_TRUE(dark(m.toArray()[0].toDouble(), m.toArray()[1].toDouble()));
        }
        const auto boxes = page["boxes"].toArray();
        // All the boxes of the questionnaire, numbered 0 to 24 across its six questions.
        ASSERT_EQ(boxes.size(), 25);
        const auto fifth = boxes[19].toObject(); // question 5, proposal 6 shown as 3
        EXPECT_EQ(fifth["question"].toInt(), 5);
        EXPECT_EQ(fifth["proposal"].toInt(), 6);
        for (const auto b : boxes) {
            const auto r = b.toObject()["rect"].toArray();
            const double x = r[0].toDouble(), y = r[1].toDouble(), w = r[2].toDouble();
            // Looks at the middle of the left edge and the middle of the top edge. The boxes are
            // square, so the width also serves as the height.
            EXPECT_TRUE(dark(x, y + w / 2) && dark(x + w / 2, y)) << x << "," << y;
            // The centre must be light: an unmarked box is only an outline, and no printed text
            // may run into it.
            EXPECT_FALSE(dark(x + w / 2, y + w / 2)) << x << "," << y;
        }
    }
}

// The sheets' command refuses what it cannot print.
TEST(AnswerSheets, NeedsAListOrANumberOfCopies) {
    const PaperClass paper;
    // The constructor wrote a class list, which would be enough to print from; it has to go before
    // the refusal can be seen.
    std::filesystem::remove(paper.folder.path() / "CLASSE.TXT");
    const auto none = paper.sheets({.output = paper.folder.prefix() + "f.pdf"});
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("il faut une liste de classe"), std::string::npos) << none.err;
    // The list exists but its two lines are empty, a fault in the contents, so the status is 1 and
    // not the 2 of missing arguments.
    paper.folder.write("vide.txt", "\n\n");
    const auto empty = paper.sheets({.output = paper.folder.prefix() + "f.pdf",
                                     .classList = paper.folder.prefix() + "vide.txt"});
    EXPECT_EQ(empty.status, 1);
    EXPECT_NE(empty.err.find("ne nomme personne"), std::string::npos) << empty.err;
    // Neither refusal may leave a PDF behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(paper.folder.path() / "f.pdf"));
}

// A question whose ticks make the answers byte a CR (13) or a Ctrl-Z (26)
// ends the line of answers for every reader: the file is written as TALOXE
// writes it, and the teacher is told which questions it loses.
TEST(ReadScans, AnswersThatEndTheLineAreSaid) {
    struct Case {
        std::vector<MarkedBox> marks;
        const char* message; // nullptr: none
        // Question 3 starts at box 7. Boxes 7, 9 and 10 give 1 + 4 + 8 = 13, boxes 8, 10 and 11
        // give 2 + 8 + 16 = 26, and boxes 7 and 10 give 1 + 8 = 9, a tab, which ends no line.
        char byte;
    } cases[] = {
        {{{7, Mark::Cross}, {9, Mark::Cross}, {10, Mark::Cross}},
         "Feuille 1 (Zoé Martin) : à la question 3, les cases 1, 3 et 4 cochées s'écrivent dans "
         "le fichier de réponses comme une fin de ligne : les questions suivantes s'y liront sans "
         "case cochée.",
         13},
        {{{8, Mark::Cross}, {10, Mark::Cross}, {11, Mark::Cross}},
         "à la question 3, les cases 2, 4 et 5 cochées",
         26},
        {{{7, Mark::Cross}, {10, Mark::Cross}}, nullptr, 9},
    };
    for (const auto& c : cases) {
        const PaperClass paper;
        auto pages = paper.printedPages();
        drawMarks(pages[0], paper.layout(), RenderDpi, c.marks);
        const auto run = paper.read({paper.folder.write("scan.png", png(pages[0]))});
        EXPECT_EQ(run.out, "Feuille 1 (Zoé Martin) : ZOEMARTIN.REP\n");
        // The byte is written unchanged, even when it is the CR or the Ctrl-Z.
        EXPECT_EQ(readText(paper.folder.path() / "ZOEMARTIN.REP"),
                  answerFile("Zo\xe9 Martin", std::string({0, 0, c.byte, 0, 0, 0})));
        // The warning alone makes the status 1, although the file has been written in full.
        EXPECT_EQ(run.status, c.message ? 1 : 0) << run.err;
        if (c.message) {
            EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        }
    }
}

// The sheets drawn on a printer of another resolution (a 1200 dpi printer
// here, printing to a file) read as the PDF's: markers, code, every box
// empty (text drawn at the wrong scale would run into the boxes).
TEST(AnswerSheets, DrawnOnAPrinterTheyReadAlike) {
    const TempFolder folder;
    const auto records = recordsOf(paperQuestions());
    const auto layout = scanning::sheetLayout(records, scanning::Paper::Letter);
    // The name in the code is in Windows-1252 bytes, while the one handed to drawAnswerSheets for
    // printing is UTF-8.
    const scanning::SheetCode code{"PAPIER.QCM", scanning::questionsFingerprint(records), 4,
                                   "Zo\xe9"};
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(folder.prefix() + "imprime.pdf"));
    // Puts the origin at the corner of the paper and not of the printable area; the layout's
    // places are measured from there.
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    std::string error;
    ASSERT_TRUE(drawAnswerSheets(printer, layout, {{code, "Zoé"}}, &error)) << error;
    // The printer object still exists at this point, so drawAnswerSheets must have finished the
    // PDF by the time it returns.
    auto opened = scanning::ScanFile::open(folder.prefix() + "imprime.pdf", RenderDpi);
    const auto& file = std::get<std::unique_ptr<scanning::ScanFile>>(opened);
    const cv::Mat page = file->page(0).gray;
    const auto found = scanning::findSheet(page);
    ASSERT_EQ(found.kind, scanning::PageKind::Sheet);
    EXPECT_EQ(scanning::parseCodeText(found.codeText), code);
    const double px = RenderDpi / 72;
    // Three pixels at 200 dpi are about 0.4 mm. One marker is checked across and another down, so
    // a wrong scale in either direction shows.
    EXPECT_NEAR(found.markers[0].x, layout.markers[0].x * px, 3);
    EXPECT_NEAR(found.markers[2].y, layout.markers[2].y * px, 3);
    for (const auto& box : scanning::readBoxes(page, found, layout)) {
        EXPECT_EQ(box.state, scanning::BoxState::Empty)
            << box.box.question << "/" << box.box.number;
    }
}
