// The installed sample class as a place of the open dialog: found beside the
// program, offered in the side bar, and where the dialog opens while the
// user's TALORA folder does not exist yet.
#include "initial_folder.h"
#include "open_dialog.h"
#include "temp_folder.h"

#include <QApplication>
#include <QFileDialog>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <filesystem>

using namespace talora;
using namespace talora::testing;

namespace {

struct Seen {
    QString directory;
    QList<QUrl> side;
};

// Runs the real dialog; "the user" looks at it, then cancels.
Seen runDialog(const OpenDialogSettings& settings) {
    QtOpenFileDialog dialog;
    dialog.settings = settings;
    Seen seen;
    QTimer::singleShot(0, [&seen] {
        auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (shown) {
            seen.directory = shown->directory().absolutePath();
            seen.side = shown->sidebarUrls();
            shown->reject();
        }
    });
    const auto chosen = dialog.execute(nullptr);
    if (chosen) {
        seen.directory = QStringLiteral("(a file was chosen)");
    }
    return seen;
}

} // namespace

class SamplePlaceTest : public QObject {
    Q_OBJECT

    TempFolder config; // the user's settings, Qt's file dialog's among them

private slots:
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.path().string()));
    }

    void foundBesideTheProgramOnly() {
        TempFolder root;
        std::filesystem::create_directories(root.path() / "bin");
        const QString bin = QString::fromStdString((root.path() / "bin").string());
        QCOMPARE(sampleClassPlaces(bin), QStringList{}); // a build tree

        std::filesystem::create_directories(root.path() / "share/talora/classe-exemple");
        const QString sample =
            QString::fromStdString((root.path() / "share/talora/classe-exemple").string());
        QCOMPARE(sampleClassPlaces(bin), QStringList{QDir(sample).canonicalPath()});
    }

    void offeredInTheSideBar_data() {
        QTest::addColumn<bool>("taloraFolderExists");
        QTest::newRow("before the first class") << false;
        QTest::newRow("beside the user's classes") << true;
    }
    void offeredInTheSideBar() {
        QFETCH(bool, taloraFolderExists);
        TempFolder root;
        const auto sample = root.path() / "classe-exemple";
        const auto talora = root.path() / "TALORA";
        std::filesystem::create_directories(sample);
        if (taloraFolderExists) {
            std::filesystem::create_directories(talora);
        }
        OpenDialogSettings settings;
        settings.filter = QStringLiteral("Questionnaire|*.QCM");
        settings.fileName = QStringLiteral("*.QCM");
        settings.initialFolder = QString::fromStdString(talora.string());
        settings.places = {QString::fromStdString(sample.string())};

        const Seen seen = runDialog(settings);
        QCOMPARE(seen.directory,
                 QString::fromStdString((taloraFolderExists ? talora : sample).string()));
        const QUrl place = QUrl::fromLocalFile(QString::fromStdString(sample.string()));
        QVERIFY(seen.side.contains(place));
        // Not kept in the user's side bar once the dialog is gone: a plain
        // file dialog opened next does not show it.
        QVERIFY(!QFileDialog().sidebarUrls().contains(place));
    }
};

QTEST_MAIN(SamplePlaceTest)
#include "sample_place_test.moc"
