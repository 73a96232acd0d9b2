// Text from the files on a label: shown as the characters it holds, never
// read as rich text, whatever it looks like.
#include "plain_text.h"

#include <QFontMetrics>
#include <QTest>
#include <QTextDocument>

using namespace talora;

class PlainTextTest : public QObject {
    Q_OBJECT

private slots:
    void fileTextShowsLiterally_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("bold") << QStringLiteral("<b>x</b>");
        QTest::newRow("heading and colour") << QStringLiteral("<h1><font color=red>X</font></h1>");
        QTest::newRow("entity") << QStringLiteral("Dupont &amp; fils");
        QTest::newRow("image") << QStringLiteral("<img src=\"/etc/passwd\">");
        QTest::newRow("link") << QStringLiteral("<a href=\"http://x\">ici</a>");
    }

    void fileTextShowsLiterally() {
        QFETCH(QString, text);
        QWidget parent;
        QLabel* label = plainLabel(&parent, "L_Nom", text);
        QCOMPARE(label->parent(), &parent);
        QCOMPARE(label->objectName(), QStringLiteral("L_Nom"));
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->text(), text);
        // Laid out as the characters themselves: as wide as they are, where
        // the rich text would show far fewer (or a picture, or a link).
        const int wide = QFontMetrics(label->font()).horizontalAdvance(text);
        QVERIFY2(label->sizeHint().width() >= wide,
                 qPrintable(QStringLiteral("%1 < %2").arg(label->sizeHint().width()).arg(wide)));
        QTextDocument rich;
        rich.setDefaultFont(label->font());
        rich.setHtml(text);
        QVERIFY(rich.toPlainText() != text); // the case is one Qt would read as rich text
        // A text set later is plain too.
        label->setText(QStringLiteral("<i>") + text);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(label->sizeHint().width() > wide);
    }

    void emptyByDefault() {
        QWidget parent;
        QLabel* label = plainLabel(&parent, "L_Vide");
        QVERIFY(label->text().isEmpty());
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }
};

QTEST_MAIN(PlainTextTest)
#include "plain_text_test.moc"
