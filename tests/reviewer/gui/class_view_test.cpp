// The class dialog: its cells against the headless summary and statistics,
// the histograms' bins, the bars' colours, and the review on view left as it
// was.
#include "gui_fixture.h"

#include "class_commands.h"
#include "class_view.h"
#include "marking/messages.h"
#include "marking/tally.h"
#include "plain_text.h"

#include <QHeaderView>
#include <QImage>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <sstream>

using namespace talora;
using namespace talora::testing;
using samples::Question;
using samples::Sheet;
using samples::ticks;

namespace {

// Three questions: 1 (2 right), 2 (1 and 2 right), 3 (1 right, 2 the trap).
std::vector<Question> classQuestions() {
    // Four proposals are right in all (1 + 2 + 1), which is why a perfect sheet gets 4.00 on the
    // proposed scale.
    return {
        {"Capitale ?", {{"Lyon", false}, {"Paris", true}, {"Lille", false}}},
        {"Fleuves ?", {{"la Loire", true}, {"le Rhône", true}, {"le Danube", false}}},
        {"Piège ?", {{"juste", true}, {"faux", false}}},
    };
}

// The answers hold one character per question. Naming another questionnaire makes a sheet that the
// class must leave out.
Sheet sheet(const std::string& pupil, std::string answers, const std::string& help = "0",
            const std::string& questionnaire = "CLASSE.QCM") {
    Sheet s;
    s.pupil = pupil;
    s.questionnaire = questionnaire;
    s.helpCalls = help;
    s.answers = std::move(answers);
    return s;
}

// The class of the tests, marks by hand (scale 1&0~-1#-0.5; on 20 points a
// bad tick costs 20/3, a forgotten one 10/3, a help call 0.5):
//   A.REP Ana  good 3, bad 1, forgotten 1, help 0: 2.00 and 10.00
//   B.REP Bob  good 2, bad 1, forgotten 2, help 1: 0.50 and 6.17
//   C.REP      another questionnaire's
//   D.REP      a folder: cannot be opened
//   E.REP Ève  all right: 4.00 and 20.00
struct ClassWindows : Windows {
    std::string qcm;
    ClassWindows() {
        qcm = put("CLASSE.QCM", samples::questionnaireFile(classQuestions()));
        put("CLASSE.BAR", "1&0~-1#-0.5\r\n");
        // Question 1 gives one good and question 2 gives two. In question 3 the tick on 2 is bad
        // and proposal 1 is forgotten. On 20 that makes 20 - 20/3 - 10/3 = 10.
        put("A.REP", samples::answerFile(sheet("Ana", {ticks({2}), ticks({1, 2}), ticks({2})})));
        // Question 2 is half answered, which adds a forgotten proposal to the one of question 3:
        // 20 - 20/3 - 2 * 10/3 - 0.5 = 6.17, and on the proposed scale 2 - 1 - 0.5 = 0.50.
        put("B.REP", samples::answerFile(sheet("Bob", {ticks({2}), ticks({1}), ticks({2})}, "1")));
        put("C.REP", samples::answerFile(sheet("Cyd", {ticks({2})}, "0", "AUTRE.QCM")));
        // A folder bearing a sheet's name appears in the listing but cannot be read as a file, so
        // the failure to open needs no change of permissions.
        std::filesystem::create_directory(folder.path() / "D.REP");
        put("E.REP", samples::answerFile(sheet("Ève", {ticks({2}), ticks({1, 2}), ticks({1})})));
    }
    // The main window's own dialog, the same one the class button opens. It keeps its contents
    // after closing, so tests may read its tables and bars once openClass has returned.
    TE_Classe& classe() { return main.classDialog(); }
    // Views the first sheet, then opens the class dialog from the view
    // panel; `look` runs while it is on screen.
    int openClass(const std::function<void(TE_Classe&)>& look = {}) {
        // Counts the runs of the dialog, so 0 means that the button led to no dialog at all. The
        // handler refers to this local and is meant for this call alone; the next openClass puts
        // another in its place.
        int shown = 0;
        classe().setAnswer([&shown, look](ModalDialog& d) {
            ++shown;
            // A failed QVERIFY or QCOMPARE returns from the function it stands in. Here and in
            // look that is the lambda, so the test itself runs on to its next line.
            QVERIFY(d.isVisible());
            auto& shownDialog = static_cast<TE_Classe&>(d);
            if (look) {
                look(shownDialog);
            }
            shownDialog.BitBtn1->click();
        });
        main.SBClasse->click();
        return shown;
    }
};

// A cell as its table shows it (through the sort of a sorted table).
QString cell(const QTableView& table, int r, int c, int role = Qt::DisplayRole) {
    return table.model()->index(r, c).data(role).toString();
}

QStringList row(const QTableView& table, int r) {
    QStringList cells;
    for (int c = 0; c < table.model()->columnCount(); ++c) {
        cells << cell(table, r, c);
    }
    return cells;
}

// The CSV of a headless command, as tables of rows of fields (no field of
// these fixtures is quoted).
std::vector<std::vector<QStringList>> csvTables(const std::string& text) {
    // Starts with one open table, and an empty line opens the next. For example "a,b", "1,2", an
    // empty line and "c" give a table of two rows and a table of one.
    std::vector<std::vector<QStringList>> tables(1);
    for (const QString& line : QString::fromStdString(text).split(QStringLiteral("\r\n"))) {
        if (line.isEmpty()) {
            tables.emplace_back();
        } else {
            tables.back().push_back(line.split(QLatin1Char(',')));
        }
    }
    // The line end after the last row leaves an empty piece, which opened a table with nothing in
    // it. Text without any row gives no table at all.
    while (!tables.empty() && tables.back().empty()) {
        tables.pop_back();
    }
    return tables;
}

// The CSV a class command (runSummary, runStats) prints for the class.
template <class Command> std::string headless(Command command, const std::string& qcm) {
    RecordingBoxes boxes;
    HostFileSystem files;
    ReviewContext context{boxes, files, "talovue"};
    std::ostringstream out, err;
    command(qcm, TableFormat::Csv, context, out, err);
    return out.str();
}

// What the review holds, to compare before and after.
struct Snapshot {
    std::string path;
    int count;
    // The raw bytes of the whole record array, including records beyond count, so a write into an
    // unused one is noticed as well.
    std::string records;
    std::string answerFileName;
    std::vector<std::string> sheet;
    Tally tally;
    std::int16_t currentIndex;
    bool panelShown;
    QStringList grid;
    // Compares all the fields, so one added later takes part without further code.
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const Windows& w) {
    const ReviewState& s = w.state;
    // The values follow the order of the fields in Snapshot and must be kept in step with it. The
    // texts are copied into strings, so a snapshot stays as it was when the review changes later.
    Snapshot shot{std::string(s.questionnaire.path.view()),
                  s.questionnaire.count,
                  std::string(reinterpret_cast<const char*>(s.questionnaire.records.data()),
                              sizeof(s.questionnaire.records)),
                  std::string(s.answerFileName.view()),
                  {std::string(s.sheet.pupilName.view()),
                   std::string(s.sheet.questionnaireName.view()),
                   std::string(s.sheet.startText.view()), std::string(s.sheet.endText.view()),
                   std::string(s.sheet.helpCallsText.view()), std::string(s.sheet.answers.view())},
                  s.tally,
                  w.main.currentIndex,
                  !w.main.Panel->isHidden(),
                  {}};
    // The grid was left empty above and is filled here row by row from the cells on screen.
    for (int r = 0; r < GridRows; ++r) {
        for (int c = 0; c < GridColumns; ++c) {
            shot.grid << w.cell(r, c);
        }
    }
    return shot;
}

} // namespace

// Lets the two vector types be columns of a test table, for addColumn and QFETCH. The macro has to
// stand outside any namespace, ahead of its first use.
Q_DECLARE_METATYPE(std::vector<double>)
Q_DECLARE_METATYPE(std::vector<int>)

class ClassViewTest : public QObject {
    Q_OBJECT
    TempFolder driveC;

private slots:
    // Runs once before the tests, so the windows they create find drive C in the temporary folder,
    // which lives as long as the test object.
    void initTestCase() {
        qputenv("TALORA_DRIVES", QByteArray::fromStdString("C=" + driveC.path().string()));
    }

    void buttonSitsBesideNext() {
        Windows w;
        QToolButton& b = *w.main.SBClasse;
        QCOMPARE(b.objectName(), QStringLiteral("SBClasse"));
        QCOMPARE(b.parentWidget(), w.main.Panel3);
        QCOMPARE(b.geometry(), QRect(301, 2, 20, 20));
        QCOMPARE(b.toolTip(), QStringLiteral("Résultats de la classe (Ctrl+Maj+C)"));
        QVERIFY(!b.icon().isNull());
        // The view panel's own controls where they always were, none under it.
        QCOMPARE(w.main.SBNext->geometry(), QRect(269, 2, 20, 20));
        QCOMPARE(w.main.SBPrint->geometry(), QRect(237, 2, 20, 20));
        QCOMPARE(w.main.Button1->geometry(), QRect(4, 2, 89, 21));
        QCOMPARE(w.main.Button2->geometry(), QRect(104, 2, 89, 21));
        for (const QWidget* other : w.main.Panel3->findChildren<QWidget*>()) {
            if (other != &b) {
                QVERIFY2(!other->geometry().intersects(b.geometry()),
                         qPrintable(other->objectName()));
            }
        }
        QCOMPARE(w.main.classDialog().windowTitle(), QStringLiteral("Résultats de la classe"));
    }

    // The questionnaire on view emptied or cut since it was opened: the class
    // button says so once, after the loader's own message, and shows no
    // dialog.
    void aQuestionnaireGoneBadIsSaidOnce_data() {
        // Qt Test pairs this slot with the test of the same name by its _data ending and runs that
        // test once for each row.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("said");
        const QString failed = QStringLiteral("Erreur au chargement du fichier");
        QTest::newRow("emptied") << QByteArray() << QStringList{failed};
        // 100 bytes are less than one record of 1380, so the read itself fails and gives a message
        // of its own before the general one.
        QTest::newRow("cut") << QByteArray(100, 'x')
                             << QStringList{QStringLiteral("Erreur en lecture du fichier."),
                                            failed};
    }
    void aQuestionnaireGoneBadIsSaidOnce() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, said);
        ClassWindows w;
        w.view(w.qcm);
        // Anything said while the good file was opened is dropped, so the texts compared below
        // come from the class button alone.
        w.boxes.boxes.clear();
        w.put("CLASSE.QCM", bytes.toStdString());
        QCOMPARE(w.openClass(), 0);
        QStringList texts;
        for (const auto& t : w.boxes.texts()) {
            texts << QString::fromStdString(t);
        }
        // Comparing the whole list checks the order as well, and a message given twice would fail.
        QCOMPARE(texts, said);
    }

    void tableShowsTheClassAsTheSummaryPrintsIt() {
        ClassWindows w;
        w.view(w.qcm);
        QCOMPARE(w.openClass([](TE_Classe& d) {
            QCOMPARE(d.Grille->model()->rowCount(), 3);
            QVERIFY(d.L_Indicatif->isVisible()); // 3 sheets
        }),
                 1);
        TE_Classe& d = w.classe();

        // Known by hand.
        using L = QStringList;
        QCOMPARE(row(*d.Grille, 0), (L{"A.REP", "Ana", "0", "3", "1", "1", "2.00", "10.00"}));
        QCOMPARE(row(*d.Grille, 1), (L{"B.REP", "Bob", "1", "2", "1", "2", "0.50", "6.17"}));
        QCOMPARE(row(*d.Grille, 2), (L{"E.REP", "Ève", "0", "4", "0", "0", "4.00", "20.00"}));
        QCOMPARE(d.Ecartes->model()->rowCount(), 2);
        QCOMPARE(row(*d.Ecartes, 0), (L{"C.REP", "appartient à « AUTRE.QCM »"}));
        QCOMPARE(row(*d.Ecartes, 1), (L{"D.REP", "ne peut pas être ouvert"}));
        QCOMPARE(d.L_Classe->text(), QStringLiteral("CLASSE.QCM : 3 feuilles, 2 fichiers écartés"));
        QCOMPARE(row(*d.Chiffres, 0), (L{"3", "3"}));
        QCOMPARE(row(*d.Chiffres, 1), (L{"2.17", "12.06"}));
        QCOMPARE(row(*d.Chiffres, 2), (L{"2.00", "10.00"}));
        QCOMPARE(row(*d.Chiffres, 3), (L{"0.50", "6.17"}));
        QCOMPARE(row(*d.Chiffres, 4), (L{"4.00", "20.00"}));

        // Cell for cell what talovue --summary prints.
        const auto tables =
            csvTables(headless([](auto&&... a) { return runSummary(a...); }, w.qcm));
        QCOMPARE(tables.size(), std::size_t(3));
        const auto& pupils = tables[0];
        QCOMPARE(int(pupils.size()) - 1, d.Grille->model()->rowCount());
        const int fromCsv[] = {0, 1, 4, 5, 6, 7, 8, 9};
        for (int r = 0; r < d.Grille->model()->rowCount(); ++r) {
            for (int c = 0; c < d.Grille->model()->columnCount(); ++c) {
                QCOMPARE(cell(*d.Grille, r, c), pupils[std::size_t(r + 1)][fromCsv[c]]);
            }
        }
        const auto& left = tables[1];
        QCOMPARE(int(left.size()) - 1, d.Ecartes->model()->rowCount());
        for (int r = 0; r < d.Ecartes->model()->rowCount(); ++r) {
            QCOMPARE(row(*d.Ecartes, r), left[std::size_t(r + 1)]);
        }
        const auto& figures = tables[2];
        QCOMPARE(int(figures.size()) - 1, d.Chiffres->model()->rowCount());
        for (int r = 0; r < d.Chiffres->model()->rowCount(); ++r) {
            QCOMPARE(row(*d.Chiffres, r), figures[std::size_t(r + 1)].mid(1));
        }
        QVERIFY(w.boxes.boxes.empty());
    }

    void barsShowTheStatistics() {
        ClassWindows w;
        w.view(w.qcm);
        w.openClass();
        const TE_Classe& d = w.classe();
        QCOMPARE(d.questionBars.size(), std::size_t(3));

        // Question 3: the right answer ticked by Ève alone, the wrong one by
        // Ana and Bob: misleading, and the wrong one is the trap.
        const ProposalBars& third = *d.questionBars[2];
        QCOMPARE(third.title(), QStringLiteral("Question 3 : Piège ?"));
        QVERIFY(third.misleading());
        QCOMPARE(third.bars().size(), std::size_t(2)); // unused slots left out
        QCOMPARE(third.bars()[0].shareText, QStringLiteral("33 %"));
        QVERIFY(third.bars()[0].correct && !third.bars()[0].trap);
        QCOMPARE(third.bars()[1].shareText, QStringLiteral("67 %"));
        QVERIFY(!third.bars()[1].correct && third.bars()[1].trap);
        QCOMPARE(third.figures(),
                 QStringLiteral("entièrement juste : 33 %    écart haut-bas (27 %) : +1.00"));
        QVERIFY(!d.questionBars[0]->misleading());

        // Every bar against talovue --stats.
        const auto tables = csvTables(headless([](auto&&... a) { return runStats(a...); }, w.qcm));
        const auto& rows = tables.at(0);
        QCOMPARE(rows.size(), d.questionBars.size() + 1);
        for (std::size_t q = 0; q < d.questionBars.size(); ++q) {
            const QStringList& csv = rows[q + 1];
            QCOMPARE(d.questionBars[q]->misleading(), csv[3] == QStringLiteral("oui"));
            for (const auto& bar : d.questionBars[q]->bars()) {
                const int k = bar.proposal;
                QCOMPARE(bar.correct, csv[2 + 2 * k] == QStringLiteral("oui"));
                QCOMPARE(QString::number(bar.share, 'f', 3), csv[3 + 2 * k]);
            }
        }
    }

    // The figures of every question and of the test, against talovue --stats:
    // a percentage shown with its sign, none as a dash. By hand (scale
    // 1&0~-1): question 1 gives everyone 1, so no spread, no index, no
    // efficiency; totals 2, 1 and 4.
    void indicesShowTheStatistics() {
        ClassWindows w;
        w.view(w.qcm);
        w.openClass();
        const TE_Classe& d = w.classe();
        QCOMPARE(d.Indices->model()->rowCount(), 3);
        QCOMPARE(row(*d.Indices, 0).mid(3),
                 (QStringList{"100.00 %", "0.00 %", "25.00 %", "0.00 %", "—", "—"}));
        QCOMPARE(cell(*d.Test, 0, 0), QStringLiteral("2.33"));
        QVERIFY(d.L_Indices->text().contains(QStringLiteral("barème du questionnaire")));

        const auto tables = csvTables(headless([](auto&&... a) { return runStats(a...); }, w.qcm));
        const auto& rows = tables.at(0);
        const auto& test = tables.at(1);
        QCOMPARE(rows.size(), std::size_t(d.Indices->model()->rowCount() + 1));
        for (int r = 0; r < d.Indices->model()->rowCount(); ++r) {
            const QStringList& csv = rows[std::size_t(r + 1)];
            QCOMPARE(cell(*d.Indices, r, 0), csv[0]);
            QCOMPARE(cell(*d.Indices, r, 2),
                     (csv[2].startsWith(QLatin1Char('-')) ? QString() : QStringLiteral("+")) +
                         QString::number(csv[2].toDouble(), 'f', 2));
            for (int i = 0; i < QuestionFigureCount; ++i) {
                const QString shown = cell(*d.Indices, r, 3 + i);
                const QString value = csv[20 + i];
                QCOMPARE(shown,
                         value.isEmpty() ? QStringLiteral("—") : value + QStringLiteral(" %"));
                QCOMPARE(cell(*d.Indices, r, 3 + i, Qt::ToolTipRole),
                         plainToolTip(QString::fromStdString(
                             figureText(static_cast<QuestionFigure>(i)).explanation)));
            }
        }
        QCOMPARE(test.at(0), (QStringList{"mesure", "valeur"}));
        for (int i = 0; i < TestFigureCount; ++i) {
            const auto figure = static_cast<TestFigure>(i);
            const QString value = test.at(std::size_t(i + 1)).at(1);
            QCOMPARE(d.Test->model()->headerData(i, Qt::Vertical).toString(),
                     QString::fromStdString(figureText(figure).name));
            QCOMPARE(cell(*d.Test, i, 0),
                     value.isEmpty()
                         ? QStringLiteral("—")
                         : value + (isPercentage(figure) ? QStringLiteral(" %") : QString()));
        }
        // Each column says what it measures.
        QCOMPARE(d.Indices->model()->headerData(7, Qt::Horizontal, Qt::ToolTipRole).toString(),
                 plainToolTip(QString::fromStdString(
                     figureText(QuestionFigure::DiscriminationIndex).explanation)));
    }

    // The questions sort by a click on a column's title: numbers by their
    // value, a figure that has none before every value.
    void indicesSortByValue() {
        ClassWindows w;
        w.view(w.qcm);
        w.openClass([](TE_Classe& d) {
            const auto questions = [&d] {
                QStringList got;
                for (int r = 0; r < d.Indices->model()->rowCount(); ++r) {
                    got << cell(*d.Indices, r, 0);
                }
                return got;
            };
            QCOMPARE(questions(), (QStringList{"1", "2", "3"}));
            d.Indices->sortByColumn(0, Qt::DescendingOrder);
            QCOMPARE(questions(), (QStringList{"3", "2", "1"}));
            d.Indices->sortByColumn(7, Qt::AscendingOrder);
            QCOMPARE(cell(*d.Indices, 0, 7), QStringLiteral("—"));
            QCOMPARE(cell(*d.Indices, 0, 0), QStringLiteral("1"));
            QCOMPARE(cell(*d.Indices, 0, 7, Qt::AccessibleTextRole),
                     QStringLiteral("aucune valeur"));
        });
    }

    // A key that is wrong: question 1's marked answer is the one the pupils
    // who do well elsewhere avoid. Its index is negative, and said so.
    void aWrongKeyIsFlagged() {
        ClassWindows w;
        w.put("A.REP", samples::answerFile(sheet("Ana", {ticks({1}), ticks({1, 2}), ticks({1})})));
        w.put("B.REP", samples::answerFile(sheet("Bob", {ticks({2}), ticks({1}), ticks({2})})));
        w.put("E.REP", samples::answerFile(sheet("Ève", {ticks({1}), ticks({1, 2}), ticks({1})})));
        w.view(w.qcm);
        w.openClass();
        const TE_Classe& d = w.classe();
        QVERIFY(cell(*d.Indices, 0, 7).startsWith(QLatin1Char('-')));
        QVERIFY(d.Indices->model()->index(0, 7).data(Qt::BackgroundRole).isValid());
        QVERIFY(cell(*d.Indices, 0, 0, Qt::ToolTipRole)
                    .contains(QStringLiteral("vérifier la clé de la question")));
        QVERIFY(!d.Indices->model()->index(1, 0).data(Qt::BackgroundRole).isValid());
    }

    void barsSetTheCorrectProposalsApart() {
        // One bar for each case of the painting: right, wrong and trap at full length, then a
        // share of zero and a half share. The first three differ in colour alone.
        std::vector<ProposalBars::Bar> bars{
            {1, QStringLiteral("juste"), true, false, 1.0, QStringLiteral("100 %")},
            {2, QStringLiteral("fausse"), false, false, 1.0, QStringLiteral("100 %")},
            {3, QStringLiteral("piège"), false, true, 1.0, QStringLiteral("100 %")},
            {4, QStringLiteral("jamais"), false, false, 0.0, QStringLiteral("0 %")},
            {5, QStringLiteral("moitié"), true, false, 0.5, QStringLiteral("50 %")},
        };
        ProposalBars widget(QStringLiteral("Question 1 : ?"), QStringLiteral("chiffres"), true,
                            bars);
        // Takes the height the widget asks for, so that all five rows lie inside the image. It is
        // painted without being shown.
        widget.resize(640, widget.sizeHint().height());
        QImage image(widget.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        widget.render(&image);
        // Reads the pixel at a fraction of the row's width, halfway up the row. Using width - 1
        // keeps a fraction of 1 on the last pixel instead of just past it.
        auto colourAt = [&](std::size_t i, double along) {
            const QRect area = widget.barArea(i);
            const int x = area.left() + int(along * (area.width() - 1));
            return QColor(image.pixel(x, area.center().y()));
        };
        QCOMPARE(colourAt(0, 0.5), ProposalBars::CorrectColour);
        QCOMPARE(colourAt(1, 0.5), ProposalBars::WrongColour);
        QCOMPARE(colourAt(2, 0.5), ProposalBars::TrapColour);
        QVERIFY(colourAt(3, 0.02) != ProposalBars::WrongColour); // 0 %: the track alone
        // The half bar is tested on both sides of its end: filled at a quarter of the width, and
        // no longer filled at three quarters.
        QCOMPARE(colourAt(4, 0.25), ProposalBars::CorrectColour);
        QVERIFY(colourAt(4, 0.75) != ProposalBars::CorrectColour);
        QVERIFY(widget.barArea(0).bottom() < widget.barArea(1).top()); // one row each
    }

    void bins_data() {
        QTest::addColumn<QString>("scale"); // "proposed" or "20"
        QTest::addColumn<std::vector<double>>("marks");
        QTest::addColumn<int>("width");
        QTest::addColumn<std::vector<int>>("counts");
        using D = std::vector<double>;
        using I = std::vector<int>;
        // The bin is the mark divided by 2, rounded down: 1.99 falls in bin 0, 2 in bin 1 and
        // 19.99 in bin 9. A mark of 20 would open an eleventh bin and is counted in bin 9 instead.
        QTest::newRow("on 20: ten bins of 2, 20 in the last")
            << "20" << D{0, 1.99, 2, 19.99, 20} << 2 << I{2, 1, 0, 0, 0, 0, 0, 0, 0, 2};
        // The scale on 20 keeps its ten bins without any mark, while the proposed scale below
        // falls back to a single empty bin.
        QTest::newRow("on 20: no sheet") << "20" << D{} << 2 << I(10, 0);
        // Marks are rounded to two decimals before they are binned. 3.999 reads 4.00 and goes to
        // bin 2, while 3.994 reads 3.99 and stays in bin 1.
        QTest::newRow("on 20: binned as shown, 3.999 is 4.00")
            << "20" << D{3.999, 3.994} << 2 << I{0, 1, 1, 0, 0, 0, 0, 0, 0, 0};
        // Here the number of bins follows the highest mark: 4 needs bins 0 to 4, five in all.
        QTest::newRow("proposed: the highest in a bin of its own")
            << "proposed" << D{0.5, 2, 4} << 1 << I{1, 0, 1, 0, 1};
        QTest::newRow("proposed: all 0") << "proposed" << D{0, 0} << 1 << I{2};
        QTest::newRow("proposed: no sheet") << "proposed" << D{} << 1 << I{0};
        QTest::newRow("proposed: 19.99 still in bins of 1") << "proposed" << D{19.99} << 1 << [] {
            I c(20, 0);
            c[19] = 1;
            return c;
        }();
        // Bins of 1 would take 26 columns for a mark of 25. With bins of 2 it falls in bin 12,
        // which makes 13 columns, and 20 falls in bin 10.
        QTest::newRow("proposed: 25 in bins of 2")
            << "proposed" << D{1, 20, 25} << 2 << I{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1};
    }
    void bins() {
        QFETCH(QString, scale);
        QFETCH(std::vector<double>, marks);
        QFETCH(int, width);
        QFETCH(std::vector<int>, counts);
        // The table's columns hold double, and the marks are widened here to the long double that
        // the two functions take.
        const std::vector<long double> m(marks.begin(), marks.end());
        const MarkBins got =
            scale == QStringLiteral("20") ? reportMarkBins(m) : proposedMarkBins(m);
        QCOMPARE(got.width, width);
        QCOMPARE(got.counts, counts);
    }

    void histogramsShowTheClassMarks() {
        ClassWindows w;
        w.view(w.qcm);
        w.openClass();
        TE_Classe& d = w.classe();
        // The marks on 20 are 10.00, 6.17 and 20.00, for bins 5, 3 and 9. On the proposed scale
        // 2.00, 0.50 and 4.00 go to bins 2, 0 and 4.
        QCOMPARE(d.Histo_20->bins(), (MarkBins{2, {0, 0, 0, 1, 0, 1, 0, 0, 0, 1}}));
        QCOMPARE(d.Histo_Note->bins(), (MarkBins{1, {1, 0, 1, 0, 1}}));

        // Painted: the bin of the 20.00 filled up to the top, the empty
        // first bin not at all.
        MarkHistogram& h = *d.Histo_20;
        h.resize(320, 190);
        QImage image(h.size(), QImage::Format_RGB32);
        h.render(&image);
        const QRect plot = h.plotArea();
        // Kept as a fraction, so that the middle of the last bin is not shifted by ten roundings.
        const double bin = plot.width() / 10.0;
        auto at = [&](int i, int y) {
            return QColor(image.pixel(plot.left() + int((i + 0.5) * bin), y));
        };
        QCOMPARE(at(9, plot.bottom() - 2), MarkHistogram::BarColour);
        // No bin holds more than one sheet, so a count of 1 is the highest there is and its bar
        // must reach the top.
        QCOMPARE(at(9, plot.top() + 2), MarkHistogram::BarColour);
        QVERIFY(at(0, plot.bottom() - 2) != MarkHistogram::BarColour);
    }

    // Each column sorts as its kind: the texts by their text (ties kept in
    // the chooser's order), the counts and marks by their value.
    void everyColumnSortsByItsKind_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("files");
        using L = QStringList;
        const int up = Qt::AscendingOrder;
        const int down = Qt::DescendingOrder;
        QTest::newRow("file") << 0 << down << L{"E.REP", "B.REP", "A.REP"};
        QTest::newRow("pupil: Ève after Bob") << 1 << up << L{"A.REP", "B.REP", "E.REP"};
        QTest::newRow("help calls, ties kept") << 2 << up << L{"A.REP", "E.REP", "B.REP"};
        QTest::newRow("good") << 3 << up << L{"B.REP", "A.REP", "E.REP"};
        QTest::newRow("bad, ties kept") << 4 << up << L{"E.REP", "A.REP", "B.REP"};
        QTest::newRow("forgotten") << 5 << down << L{"B.REP", "A.REP", "E.REP"};
        QTest::newRow("scale mark") << 6 << down << L{"E.REP", "A.REP", "B.REP"};
        QTest::newRow("report mark: 6.17 below 10.00") << 7 << up << L{"B.REP", "A.REP", "E.REP"};
    }
    void everyColumnSortsByItsKind() {
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(QStringList, files);
        ClassWindows w;
        w.view(w.qcm);
        w.openClass([&](TE_Classe& d) {
            d.Grille->sortByColumn(column, Qt::SortOrder(order));
            QStringList got;
            for (int r = 0; r < d.Grille->model()->rowCount(); ++r) {
                got << cell(*d.Grille, r, 0);
            }
            QCOMPARE(got, files);
            // The row's colour and tips go with it.
            QCOMPARE(cell(*d.Grille, 0, 1, Qt::ToolTipRole), cell(*d.Grille, 0, 1));
        });
    }

    void tableSortsByNumber() {
        ClassWindows w;
        w.view(w.qcm);
        w.openClass([](TE_Classe& d) {
            d.Grille->sortByColumn(7, Qt::AscendingOrder);
            QCOMPARE(cell(*d.Grille, 0, 7), QStringLiteral("6.17")); // not "10.00"
            QCOMPARE(cell(*d.Grille, 1, 7), QStringLiteral("10.00"));
            QCOMPARE(cell(*d.Grille, 2, 0), QStringLiteral("E.REP"));
        });
        // Shown again: the chooser's order.
        w.openClass([](TE_Classe& d) {
            QCOMPARE(cell(*d.Grille, 0, 0), QStringLiteral("A.REP"));
            QCOMPARE(cell(*d.Grille, 2, 0), QStringLiteral("E.REP"));
        });
    }

    void reviewOnViewStaysAsItWas() {
        ClassWindows w;
        w.pick = 0; // Ana
        w.view(w.qcm);
        QCOMPARE(w.main.currentIndex, 0);
        const Snapshot before = snapshot(w);
        QCOMPARE(before.tally.good, 3);

        // The questionnaire changes on disk meanwhile: the class sees the new
        // one, the review keeps the one it loaded.
        auto changed = classQuestions();
        changed.push_back({"Nouvelle ?", {{"oui", true}}});
        w.put("CLASSE.QCM", samples::questionnaireFile(changed));
        // Four bars show that the class dialog read the questionnaire from disk again rather than
        // using the one already loaded.
        QCOMPARE(w.openClass([](TE_Classe& d) { QCOMPARE(d.questionBars.size(), 4u); }), 1);
        // The snapshot includes the record bytes and the count, so loading the new questionnaire
        // into the review would show here.
        QVERIFY(snapshot(w) == before);
        QVERIFY(!w.main.Panel->isHidden());
        QVERIFY(w.main.Panel1->isHidden());

        // The review goes on as before: next is Bob.
        w.main.SBNext->click();
        QCOMPARE(utf8(w.main.Nom->text()), std::string("Bob"));
        // Bob's two good ticks, counted on the questionnaire the review had loaded before the file
        // changed.
        QCOMPARE(w.state.tally.good, 2);
        QVERIFY(w.boxes.boxes.empty());
    }

    void gradingScaleBoxComesOnceAndBlocksNothing() {
        ClassWindows w;
        std::filesystem::remove(w.folder.path() / "CLASSE.BAR");
        w.view(w.qcm);
        QCOMPARE(w.openClass(), 1);
        QCOMPARE(w.boxes.boxes.size(), std::size_t(1)); // not one per pupil
        QCOMPARE(w.boxes.boxes[0].caption, std::string(ApplicationTitle));
        QVERIFY(w.boxes.boxes[0].text.find("barème") != std::string::npos);
        // The default scale: Ana 3 - 1 = 2.00 as with the file.
        QCOMPARE(cell(*w.classe().Grille, 0, 6), QStringLiteral("2.00"));
    }

    void vanishedQuestionnaireShowsNothing() {
        ClassWindows w;
        w.view(w.qcm);
        const Snapshot before = snapshot(w);
        std::filesystem::remove(w.folder.path() / "CLASSE.QCM");
        QCOMPARE(w.openClass(), 0);
        const auto texts = w.boxes.texts();
        QVERIFY(!texts.empty());
        // Other messages may come before it, but the general one has to be the last.
        QCOMPARE(texts.back(), std::string(text::LoadFailed));
        // The failed load must leave no trace in the review: questionnaire, sheet, counts, panel
        // and grid are the same as before.
        QVERIFY(snapshot(w) == before);
    }

    void realModalRunClosesWithOk() {
        ClassWindows w;
        w.view(w.qcm);
        TE_Classe& d = w.classe();
        bool sawIt = false;
        // No answer handler is set here, so the dialog runs its own event loop. The timer has to
        // be started first, because showClass does not return until the dialog closes; its call is
        // made from inside that loop.
        QTimer::singleShot(0, &d, [&] {
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            // Being the active modal widget shows that the dialog really blocks the other windows,
            // and is not merely visible.
            sawIt = QApplication::activeModalWidget() == &d;
            d.BitBtn1->click();
        });
        // A fault never hangs the suite.
        QTimer::singleShot(3000, &d, [&d] { d.done(-1); });
        QVERIFY(d.showClass(w.qcm));
        QVERIFY(sawIt);
        // Tells the click on OK from the three-second fallback, which closes the dialog with -1.
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QVERIFY(!d.isVisible());
    }

    void indicativeOnlyUnderTenSheets() {
        ClassWindows w;
        for (int i = 0; i < 7; ++i) {
            w.put("P" + std::to_string(i) + ".REP",
                  samples::answerFile(sheet("P", {ticks({2}), ticks({1, 2}), ticks({1})})));
        }
        w.view(w.qcm);
        w.openClass([](TE_Classe& d) {
            QCOMPARE(d.Grille->model()->rowCount(), 10);
            QVERIFY(!d.L_Indicatif->isVisible());
        });
    }

    void sheetsCutShortAreFlaggedForCheckingByHand() {
        ClassWindows w;
        w.view(w.qcm);
        w.openClass([](TE_Classe& d) { QVERIFY(!d.L_Incompletes->isVisible()); });
        // A byte 13 (proposals 1, 3, 4) ends the answers line at question 2.
        w.put("F.REP",
              samples::answerFile(sheet("Flo", {ticks({2}), ticks({1, 3, 4}), ticks({2})})));
        QCOMPARE(w.openClass([](TE_Classe& d) {
            QVERIFY(d.L_Incompletes->isVisible());
            QCOMPARE(d.L_Incompletes->text(),
                     QStringLiteral("À vérifier à la main :\nF.REP : réponses incomplètes à partir "
                                    "de la question 2"));
            QCOMPARE(cell(*d.Grille, 3, 0), QStringLiteral("F.REP"));
            QCOMPARE(cell(*d.Grille, 3, 7, Qt::ToolTipRole),
                     QStringLiteral("réponses incomplètes à partir de la question 2"));
            QVERIFY(
                !cell(*d.Grille, 0, 7, Qt::ToolTipRole).contains(QStringLiteral("incomplètes")));
        }),
                 1);
    }

    // The columns bear the names of every other view; a pupil who handed in
    // twice is flagged on both rows and in the list to check by hand.
    void marksNamedAsEverywhereAndDuplicatesFlagged() {
        ClassWindows w;
        w.put("F.REP",
              samples::answerFile(sheet(" ANA ", {ticks({2}), ticks({1, 2}), ticks({1})})));
        w.view(w.qcm);
        QCOMPARE(w.openClass([](TE_Classe& d) {
            QStringList titles;
            for (int c = 0; c < d.Grille->model()->columnCount(); ++c) {
                titles << d.Grille->model()->headerData(c, Qt::Horizontal).toString();
            }
            QCOMPARE(titles,
                     (QStringList{"Fichier", "Élève", "Appels à l'aide", "Bonnes", "Mauvaises",
                                  "Oublis", "Note du barème", "Note du rapport (sur 20)"}));
            QCOMPARE(d.Chiffres->model()->headerData(0, Qt::Horizontal).toString(),
                     QStringLiteral("Note du barème"));
            QCOMPARE(d.Chiffres->model()->headerData(1, Qt::Horizontal).toString(),
                     QStringLiteral("Note du rapport (sur 20)"));
            QVERIFY(d.L_Incompletes->isVisible());
            QCOMPARE(d.L_Incompletes->text(),
                     QStringLiteral("À vérifier à la main :\nA.REP : 2 feuilles pour ce nom\n"
                                    "F.REP : 2 feuilles pour ce nom"));
            QCOMPARE(cell(*d.Grille, 3, 0), QStringLiteral("F.REP"));
            QCOMPARE(cell(*d.Grille, 0, 1, Qt::ToolTipRole),
                     QStringLiteral("2 feuilles pour ce nom"));
            QVERIFY2(d.L_Classe->text().endsWith(
                         QStringLiteral(", 2 feuilles d'élèves qui ont remis plusieurs fois")),
                     qPrintable(d.L_Classe->text()));
            QVERIFY(!cell(*d.Grille, 1, 1, Qt::ToolTipRole).contains(QStringLiteral("feuilles")));
        }),
                 1);
    }

    void classListShowsAbsentAndUnknownNames() {
        ClassWindows w;
        w.view(w.qcm);
        // Without a list, nothing of it shows.
        w.openClass([](TE_Classe& d) {
            QVERIFY(!d.roll());
            QVERIFY(!d.Absents->isVisible());
            QVERIFY(!d.Inconnus->isVisible());
            QVERIFY(!d.L_Liste->isVisible());
        });
        // Windows-1252, other letter case, blanks around.
        w.put("classe.txt", "ANA\r\n  bob \r\nZo\xE9 Lambert\r\n");
        w.openClass([](TE_Classe& d) {
            QVERIFY(d.Absents->isVisible());
            QCOMPARE(d.Absents->model()->rowCount(), 1);
            QCOMPARE(cell(*d.Absents, 0, 0), QStringLiteral("Zoé Lambert"));
            QCOMPARE(d.Inconnus->model()->rowCount(), 1);
            QCOMPARE(cell(*d.Inconnus, 0, 0), QStringLiteral("Ève"));
            QCOMPARE(cell(*d.Inconnus, 0, 1), QStringLiteral("E.REP"));
            QCOMPARE(d.L_Liste->text(),
                     QStringLiteral("Liste de classe classe.txt : 1 absent, 1 nom inconnu"));
            QVERIFY(d.L_Classe->text().endsWith(QStringLiteral(", 1 absent")));
        });
    }

    void exportWritesTheWorkbookWhereTheTeacherSays() {
        ClassWindows w;
        TempFolder documents;
        w.view(w.qcm);
        // The reference is taken before the pointer is moved. The object stays where it is and now
        // belongs to the dialog, so the test can go on giving it answers and reading its runs.
        auto preset = std::make_unique<PresetSaveFileDialog>();
        PresetSaveFileDialog& save = *preset;
        w.classe().setSaveDialog(std::move(preset));
        const std::string target = documents.prefix() + "classe 3e B.xlsx";
        // The answers are used up in this order, one for each click on the export button below.
        save.setNextFileName(std::nullopt);         // cancelled: nothing written
        save.setNextFileName(target);               // written
        save.setNextFileName("/nulle/part/x.xlsx"); // a folder that does not exist
        // Remembered so that the boxes of the export can be told from anything said while the
        // sheet was viewed.
        const auto before = w.boxes.boxes.size();
        w.openClass([](TE_Classe& d) {
            QCOMPARE(d.B_Exporter->text(), QStringLiteral("&Exporter…"));
            QVERIFY(!d.B_Exporter->accessibleName().isEmpty());
            QVERIFY(!d.B_Exporter->toolTip().isEmpty());
            d.B_Exporter->click();
            d.B_Exporter->click();
            d.B_Exporter->click();
        });
        // The cancelled run is recorded as well, and the first one shows what the dialog proposes
        // before any choice is made.
        QCOMPARE(int(save.runs.size()), 3);
        // The proposed name is that of the questionnaire, CLASSE.QCM, with the workbook's ending.
        QCOMPARE(save.runs[0].fileName, QStringLiteral("CLASSE.xlsx"));
        QCOMPARE(save.runs[0].folder, documentsFolder());
        QVERIFY(save.runs[0].folder !=
                QString::fromStdString(w.folder.path().string())); // never the class folder
        QCOMPARE(save.runs[0].defaultSuffix, QStringLiteral("xlsx"));
        QVERIFY(std::filesystem::file_size(target) > 1000);
        QCOMPARE(readText(target).substr(0, 2), std::string("PK")); // a zip, as .xlsx are
        const auto texts = w.boxes.texts();
        // Cancelling says nothing, so three clicks give two boxes: the confirmation, then the
        // error about the folder.
        QCOMPARE(texts.size() - before, std::size_t(2));
        QCOMPARE(texts[before],
                 "Les résultats de la classe sont enregistrés dans « " + target + " ».");
        QVERIFY(texts[before + 1].find("le dossier n'existe pas") != std::string::npos);
        QCOMPARE(w.boxes.boxes.back().caption, std::string("Erreur"));
    }
};

// The test class is declared in a source file, so the code Qt generates for its slots has to be
// included after it.
QTEST_MAIN(ClassViewTest)
#include "class_view_test.moc"
