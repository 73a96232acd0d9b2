// Qt's own texts in the programs' windows, as a French user reads them: the
// words Qt's catalogue gives, and those it lacks that we give.
#include "french_qt.h"

#include <QDialogButtonBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>


using namespace talora;

class FrenchQtTest : public QObject {
    Q_OBJECT

private slots:
    void fileDialogKindsAreFrench() {
        const auto french = speakFrench(*qApp);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // The type column of every open and save dialog.
        const QFileIconProvider kinds;
        QCOMPARE(kinds.type(QFileInfo(folder.path())), QStringLiteral("Dossier"));
        QCOMPARE(kinds.type(QFileInfo(QStringLiteral("/"))), QStringLiteral("Lecteur"));
    }

    void qtsOwnCatalogueStillSpeaks() {
        const QString catalogue =
            QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_fr.qm");
        if (!QFileInfo::exists(catalogue)) {
            QSKIP("qt6-translations-l10n is not installed");
        }
        const auto french = speakFrench(*qApp);
        QDialogButtonBox box(QDialogButtonBox::Cancel);
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Annuler"));
        QCOMPARE(QLocale().language(), QLocale::French);
    }
};

QTEST_MAIN(FrenchQtTest)
#include "french_qt_test.moc"
