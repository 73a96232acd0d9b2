// The window icon built into the programs: every size of the product's
// icon, each the picture of the menu entries at that size, decoded only when
// asked for.
#include "product_icon.h"

#include <QGuiApplication>
#include <QImage>
#include <QTest>

using namespace talora;

namespace {

// The icon as the programs made it before: every picture decoded at once.
QIcon decodedAtOnce(std::string_view name) {
    QIcon icon;
    const std::string wanted = "/" + std::string(name) + ".png";
    for (const auto& file : embeddedIcons()) {
        if (file.path.ends_with(wanted)) {
            QPixmap pixmap;
            if (pixmap.loadFromData(reinterpret_cast<const uchar*>(file.bytes.data()),
                                    static_cast<uint>(file.bytes.size()), "PNG")) {
                icon.addPixmap(pixmap);
            }
        }
    }
    return icon;
}

} // namespace

class ProductIconTest : public QObject {
    Q_OBJECT

private slots:
    void everySizeIsTheMenuEntrysPicture_data() {
        QTest::addColumn<QString>("name");
        for (const char* name : {"talora-taloedit", "talora-taloxe", "talora-taloset"}) {
            QTest::newRow(name) << QString::fromLatin1(name);
        }
    }

    void everySizeIsTheMenuEntrysPicture() {
        QFETCH(QString, name);
        const QIcon icon = productIcon(name.toStdString());
        const QIcon before = decodedAtOnce(name.toStdString());
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.availableSizes(), before.availableSizes());
        QVERIFY(icon.availableSizes().contains(QSize(16, 16)));
        QVERIFY(icon.availableSizes().contains(QSize(256, 256)));
        // The sizes it has, and sizes between them (cut down from the next
        // larger picture), and larger than all (the largest).
        QList<QSize> asked = icon.availableSizes();
        asked << QSize(20, 20) << QSize(40, 40) << QSize(100, 100) << QSize(512, 512);
        for (const QSize& size : asked) {
            const QImage got = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
            const QImage want =
                before.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(got.size(), want.size());
            QCOMPARE(icon.actualSize(size), before.actualSize(size));
            if (before.availableSizes().contains(size)) {
                QCOMPARE(got, want); // the very picture
            }
        }
    }

    void anUnknownNameHasNoIcon() { QVERIFY(productIcon("talora-inconnu").isNull()); }

    void theFolderGivesTheSize() {
        QCOMPARE(themeFolderSize("32x32/apps/talora-taloxe.png"), QSize(32, 32));
        QCOMPARE(themeFolderSize("256x128/apps/a.png"), QSize(256, 128));
        for (const char* none : {"scalable/apps/talora-taloxe.svg", "x32/apps/a.png",
                                 "32x/apps/a.png", "32x32", "apps/32x32/a.png"}) {
            QVERIFY2(!themeFolderSize(none).isValid(), none);
        }
    }
};

QTEST_MAIN(ProductIconTest)
#include "product_icon_test.moc"
