#include "../counting_random.h"
#include "session_window.h"

#include "qr_image.h"
#include "sample_class.h"
#include "temp_folder.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableWidget>
#include <QtTest>

using namespace talora;
using namespace talora::session;
using talora::testing::CountingRandom;
using talora::testing::TempFolder;

namespace {

const ClassSession::Time T0{};

} // namespace

class SessionWindowTest : public QObject {
    Q_OBJECT

    TempFolder folder_;
    taker::FixedClock clock_{SheetTime{2027, 1, 5, 9, 0, 7}};
    taker::HostAnswerOutput output_;
    CountingRandom random_{3};
    std::string qcm_;

    std::unique_ptr<ClassSession> open() {
        return std::make_unique<ClassSession>(
            std::get<taker::TestFile>(taker::openTest(qcm_)),
            SessionPorts{clock_, output_, folder_.prefix() + "state", random_}, SessionRules{},
            "042917");
    }

    static QStringList row(QTableWidget* list, int r) {
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c) {
            cells << list->item(r, c)->text();
        }
        return cells;
    }

private slots:
    void init() {
        auto questions = samples::geographyQuestions();
        questions.resize(3);
        std::filesystem::remove_all(folder_.path() / "state");
        qcm_ = folder_.write("CLASSE/GEO.QCM", samples::questionnaireFile(questions));
    }

    void theQrCodeReadsBackAsTheAddress() {
        const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
        if (zbarimg.isEmpty()) {
            QSKIP("zbarimg est introuvable : scripts/install-deps installe zbar-tools.");
        }
        for (const QString& address :
             {QStringLiteral("http://192.168.1.20:8080/"), QStringLiteral("http://[::1]:40123/"),
              QStringLiteral("http://10.200.30.4:65535/")}) {
            const QImage image = qrImage(address, 4);
            QVERIFY(!image.isNull());
            QCOMPARE(image.width(), image.height());
            const QString png = QString::fromStdString(folder_.prefix()) + QStringLiteral("qr.png");
            QVERIFY(image.save(png));
            QProcess zbar;
            zbar.start(zbarimg, {QStringLiteral("--raw"), QStringLiteral("-q"), png});
            QVERIFY(zbar.waitForFinished(30000));
            QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), address);
        }
    }

    void theWindowFollowsEveryPupilLive() {
        auto session = open();
        taker::PresetTakerBoxes boxes;
        SessionWindow window(*session, QStringLiteral("http://10.0.0.2:8080/"),
                             {QStringLiteral("http://127.0.0.1:8080/")}, boxes);
        window.show();
        QCOMPARE(window.findChild<QLabel*>("L_Adresse")->text(),
                 QStringLiteral("http://10.0.0.2:8080/"));
        QCOMPARE(window.findChild<QLabel*>("L_Code")->text(), QStringLiteral("042917"));
        QVERIFY(!window.findChild<QLabel*>("QR_ADRESSE")->pixmap().isNull());
        QVERIFY(window.findChild<QLabel*>("L_Autres")->text().contains("127.0.0.1"));
        auto* list = window.findChild<QTableWidget*>("Eleves");
        QCOMPARE(list->rowCount(), 0);

        const auto lea = std::get<Joined>(session->join("042917", "Léa <b>M</b>", "10.0.0.5", T0));
        const auto p = *session->passOf(lea.token);
        QCOMPARE(row(list, 0), (QStringList{"Léa <b>M</b>", "0 / 3", "0", "non", "connecté"}));
        QVERIFY(!session->answer(p, 2, {1}));
        session->help(p);
        QCOMPARE(row(list, 0), (QStringList{"Léa <b>M</b>", "1 / 3", "1", "non", "connecté"}));
        const auto tom = std::get<Joined>(session->join("042917", "Tom", "10.0.0.6", T0));
        session->checkConnections(T0 + std::chrono::minutes(5));
        QCOMPARE(row(list, 1).last(), QStringLiteral("connexion perdue"));
        session->seen(*session->passOf(tom.token), T0 + std::chrono::minutes(6));
        QCOMPARE(row(list, 1).last(), QStringLiteral("connecté"));
        session->handIn(p);
        QCOMPARE(row(list, 0)[3], QStringLiteral("LEABMB.REP"));
        QCOMPARE(window.findChild<QLabel*>("L_Bilan")->text(),
                 QStringLiteral("Élèves : 2, tests remis : 1."));
        const QByteArray screens = qgetenv("TALOXE_SCREENS");
        if (!screens.isEmpty()) {
            window.grab().save(QString::fromUtf8(screens) + QStringLiteral("/taloxe-seance.png"));
        }

        // Ending asks first while a pass is open; Non keeps the session going.
        QSignalSpy ended(&window, &SessionWindow::ended);
        auto* end = window.findChild<QPushButton*>("B_TERMINER_SEANCE");
        QCOMPARE(end->text(), QStringLiteral("Terminer la séance"));
        end->click();
        QCOMPARE(boxes.shown.size(), std::size_t{1});
        QVERIFY(boxes.shown[0].text.startsWith("Un test n'est pas remis."));
        QVERIFY(window.isVisible());
        QCOMPARE(ended.count(), 0);
        boxes.answerNext(true);
        end->click();
        QVERIFY(!window.isVisible());
        QCOMPARE(ended.count(), 1);
    }

    void passesOfAnEarlierSessionAreListedAtOnce() {
        {
            auto earlier = open();
            const auto j = std::get<Joined>(earlier->join("042917", "Zoé", "10.0.0.5", T0));
            earlier->answer(*earlier->passOf(j.token), 1, {2});
        }
        auto session = open();
        taker::PresetTakerBoxes boxes;
        SessionWindow window(*session, QStringLiteral("http://10.0.0.2:8080/"), {}, boxes);
        auto* list = window.findChild<QTableWidget*>("Eleves");
        QCOMPARE(row(list, 0), (QStringList{"Zoé", "1 / 3", "0", "non", "connexion perdue"}));
        QVERIFY(window.findChild<QLabel*>("L_Autres") == nullptr);
    }
};

QTEST_MAIN(SessionWindowTest)
#include "session_window_test.moc"
