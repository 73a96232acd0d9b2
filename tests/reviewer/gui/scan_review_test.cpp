// The window's paper tests: the answer sheets and the question paper written
// from the printer mode, then scans read, reviewed box by box and written.
#include "gui_fixture.h"
#include "paper_fixture.h"
#include "paper_window.h"
#include "scan_pages.h"
#include "scan_review.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <opencv2/imgcodecs.hpp>

using namespace talora;
using namespace talora::testing;

// Drives the real window by clicking its buttons, with preset answers in place of the dialogs, and
// checks the files and messages that come out. PaperWindows holds those answers; its callbacks
// read its fields at the time of the call, so a test changes a field and clicks again to get
// another case. File names are queued before the click that uses them. The second test makes its
// own scan, from drawn sheet to PNG, and checks the review from inside its callback, while the
// click on SB_COPIES is still in progress.
class ScanReviewTest : public QObject {
    Q_OBJECT
private slots:
    void sheetsAndQuestionPaperFromTheWindow();
    void uncertainBoxesAreSetByTheTeacherBeforeWriting();
};

namespace {

// The callbacks capture this, so the object must stay where it was built. review has no default,
// and calling an empty std::function throws: a test sets it before clicking SB_COPIES.
struct PaperWindows : Windows {
    std::shared_ptr<PresetSaveFileDialog> save = std::make_shared<PresetSaveFileDialog>();
    std::vector<std::string> scans;
    std::function<void(TE_Copies&)> review;
    std::optional<scanning::Paper> paper = scanning::Paper::A4;
    TempFolder state;
    PaperWindows() {
        // A new folder for each fixture, so that state kept under XDG_STATE_HOME does not pass
        // from one test to the next.
        qputenv("XDG_STATE_HOME", state.path().string().c_str());
        put("PAPIER.QCM", samples::questionnaireFile(paperQuestions()));
        put("CLASSE.TXT", "Zoé Martin\nLéo\n");
        PaperDialogs dialogs;
        dialogs.save = save;
        dialogs.askCopies = [](QWidget*) { return std::optional<int>(3); };
        dialogs.askPaper = [this](QWidget*) { return paper; };
        dialogs.chooseScans = [this](QWidget*, const std::string&) { return scans; };
        dialogs.review = [this](TE_Copies& d) { review(d); };
        wirePaper(main, dialogs);
        main.SB_PRINTER->click();
    }
    std::string qcm() const { return folder.prefix() + "PAPIER.QCM"; }
};

// Gives -1 for a file that does not open, so a missing PDF fails the caller's comparison instead
// of throwing. Only the count is wanted, hence the low resolution.
int pagesOf(const std::string& pdf) {
    auto opened = scanning::ScanFile::open(pdf, 20);
    const auto* file = std::get_if<std::unique_ptr<scanning::ScanFile>>(&opened);
    return file ? (*file)->pageCount() : -1;
}

} // namespace

void ScanReviewTest::sheetsAndQuestionPaperFromTheWindow() {
    PaperWindows w;
    // isVisibleTo leaves aside whether the window itself is on the screen; the buttons count as
    // visible once the constructor has switched to the printer mode.
    QVERIFY(w.main.SB_FEUILLES->isVisibleTo(&w.main));
    QVERIFY(w.main.SB_COPIES->isVisibleTo(&w.main));
    // The order matters: the first name goes to the answer sheets, the second to the question
    // paper.
    w.save->setNextFileName(w.folder.prefix() + "f.pdf");
    w.save->setNextFileName(w.folder.prefix() + "s.pdf");
    w.dialog->setNextFileName(w.qcm());
    w.main.SB_FEUILLES->click();
    QCOMPARE(pagesOf(w.folder.prefix() + "f.pdf"), 2); // one per pupil of the list
    QVERIFY(pagesOf(w.folder.prefix() + "s.pdf") >= 1);
    // The names recorded here are those proposed from PAPIER.QCM, not the f.pdf and s.pdf given as
    // answers.
    QCOMPARE(w.save->runs.at(0).fileName, QStringLiteral("PAPIER-feuilles.pdf"));
    QCOMPARE(w.save->runs.at(1).fileName, QStringLiteral("PAPIER-sujet.pdf"));
    QCOMPARE(w.boxes.texts().back(), "2 feuilles réponses dans « " + w.folder.prefix() +
                                         "f.pdf ».\nLe sujet dans « " + w.folder.prefix() +
                                         "s.pdf ».");
    // Without a class list, the numbered sheets the teacher asks for.
    std::filesystem::remove(w.folder.path() / "CLASSE.TXT");
    w.save->setNextFileName(w.folder.prefix() + "n.pdf");
    w.dialog->setNextFileName(w.qcm());
    w.main.SB_FEUILLES->click();
    QCOMPARE(pagesOf(w.folder.prefix() + "n.pdf"), 3);
    // On Letter paper; a cancelled choice of paper writes nothing.
    w.paper = scanning::Paper::Letter;
    w.save->setNextFileName(w.folder.prefix() + "l.pdf");
    w.dialog->setNextFileName(w.qcm());
    w.main.SB_FEUILLES->click();
    auto opened = scanning::ScanFile::open(w.folder.prefix() + "l.pdf", 72);
    // Letter is 8.5 inches wide: at 72 dpi, 8.5 x 72 = 612 pixels, where A4 would give about 595.
    QCOMPARE(std::get<std::unique_ptr<scanning::ScanFile>>(opened)->page(0).gray.cols, 612);
    w.paper.reset();
    // The names are queued all the same, so that the missing file can be put down to the cancelled
    // paper and not to a lack of answers.
    w.save->setNextFileName(w.folder.prefix() + "x.pdf");
    w.dialog->setNextFileName(w.qcm());
    w.main.SB_FEUILLES->click();
    QVERIFY(!std::filesystem::exists(w.folder.path() / "x.pdf"));
}

void ScanReviewTest::uncertainBoxesAreSetByTheTeacherBeforeWriting() {
    PaperWindows w;
    const auto records = recordsOf(paperQuestions());
    const auto layout = scanning::sheetLayout(records, scanning::Paper::A4);
    scanning::SheetCode code{"PAPIER.QCM", scanning::questionsFingerprint(records), 1,
                             "Zo\xe9 Martin"};
    cv::Mat page = renderedSheet(layout, code, RenderDpi);
    // Boxes count from 0 across the sheet. Box 0 gets the doubtful mark, box 1 a cross that must
    // be read without doubt; box 2 stays blank for the click further down.
    drawMarks(page, layout, RenderDpi, {{0, Mark::ThreeQuarters}, {1, Mark::Cross}});
    std::vector<std::uint8_t> png;
    cv::imencode(".png", page, png);
    w.scans = {w.put("scan.png", std::string(png.begin(), png.end()))};
    bool reviewed = false;
    w.review = [&](TE_Copies& d) {
        // A failed check in here only leaves the callback, not the test. The flag shows that the
        // review was reached at all, without which none of these checks would run.
        reviewed = true;
        QCOMPARE(d.Liste_Copies->count(), 1);
        QCOMPARE(d.Liste_Copies->item(0)->text(),
                 QStringLiteral("Feuille 1 (Zoé Martin) : 1 case incertaine"));
        const QString before = d.L_Note->text();
        QVERIFY(before.contains(QStringLiteral("cases incertaines comptées vides")));
        // The page on view as scanned: at its size, the top-left marker's
        // ink where the reading found it, the paper white.
        const ScannedSheet& sheet = d.sheets()[0];
        QVERIFY(!sheet.image.empty());
        QCOMPARE(d.Vue_Copie->size(),
                 QSize(sheet.image.width, sheet.image.height) * d.Vue_Copie->zoom());
        const QImage shown = d.Vue_Copie->grab().toImage();
        // Two steps lead from the reading's coordinates to the view's pixels: imageScale to the
        // kept image, then the zoom.
        const double toView = sheet.imageScale * d.Vue_Copie->zoom();
        const QPoint marker(static_cast<int>(sheet.found.markers[0].x * toView),
                            static_cast<int>(sheet.found.markers[0].y * toView));
        QVERIFY(qGray(shown.pixel(marker)) < 96);
        QVERIFY(qGray(shown.pixel(shown.width() / 2, 2)) > 200);
        // N goes to the uncertain box; the space bar ticks it.
        QTest::keyClick(&d, Qt::Key_N);
        // Only the start is compared, since the measured darkness follows in the text.
        QVERIFY(d.L_Case->text().startsWith(
            QStringLiteral("Question 1, proposition 1 : incertaine (noirceur")));
        QTest::keyClick(&d, Qt::Key_Space);
        QVERIFY(d.L_Case->text().startsWith(QStringLiteral("Question 1, proposition 1 : cochée")));
        QVERIFY(d.L_Case->text().endsWith(QStringLiteral(", décidée par vous")));
        QCOMPARE(d.Liste_Copies->item(0)->text(), QStringLiteral("Feuille 1 (Zoé Martin)"));
        QVERIFY(!d.L_Note->text().contains(QStringLiteral("incertaines")));
        // A click on any box sets it too: proposal 3 of question 1.
        const QPoint third = d.Vue_Copie->boxOutline(2).boundingRect().center().toPoint();
        // Index 2 is the third box. Nothing was drawn in it, so only this click can tick it.
        QTest::mouseClick(d.Vue_Copie, Qt::LeftButton, {}, third);
        QVERIFY(d.sheets()[0].setByTeacher[2]);
        d.BT_Ecrire->click();
    };
    w.dialog->setNextFileName(w.qcm());
    w.main.SB_COPIES->click();
    QVERIFY(reviewed);
    // The file name comes from the pupil's: accent and space dropped, all in capitals.
    QCOMPARE(w.boxes.texts().back(), std::string("Feuille 1 (Zoé Martin) : ZOEMARTIN.REP\n"));
    const std::string rep = readText(w.folder.path() / "ZOEMARTIN.REP");
    // Each of the two lines has 10 characters and a CR LF, so 2 x 12 = 24 bytes; the é is the
    // single byte E9 in the file, though the window shows Unicode text.
    QCOMPARE(rep.substr(0, 24), std::string("Zo\xe9 Martin\r\nPAPIER.QCM\r\n"));
    // 07 is 1 + 2 + 4: box 0 ticked with the space bar, box 1 read from its cross, box 2 clicked.
    // The length is given because the text holds zero bytes, where a plain literal would end.
    QCOMPARE(rep.substr(rep.size() - 8), std::string("\x07\0\0\0\0\0\r\n", 8));

    // The same scan read again: the boxes the teacher set stay set, and
    // marked as hers.
    reviewed = false;
    w.review = [&](TE_Copies& d) {
        reviewed = true;
        QCOMPARE(d.Liste_Copies->item(0)->text(), QStringLiteral("Feuille 1 (Zoé Martin)"));
        // Box 1 was never touched in the review, so its tick still counts as the reading's own.
        QVERIFY(d.sheets()[0].setByTeacher[0] && d.sheets()[0].setByTeacher[2]);
        QVERIFY(!d.sheets()[0].setByTeacher[1]);
        QCOMPARE(d.sheets()[0].boxes[0].state, scanning::BoxState::Ticked);
    };
    w.dialog->setNextFileName(w.qcm());
    w.main.SB_COPIES->click();
    QVERIFY(reviewed);
}

QTEST_MAIN(ScanReviewTest)
#include "scan_review_test.moc"
